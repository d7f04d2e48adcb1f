/*
 * Builds the commands that the runner starts, and runs a contestant with its old outputs cleared
 * first. VORDEL gets its drives through the environment and its input as keys, while a peer gets
 * plain arguments and a file for its standard output.
 */
#include "run_contestants.h"

#include <system_error>
#include <utility>

#include "run_files.h"

namespace bench {

Command vordelCommand(const std::string& program, const fs::path& cwd, const std::string& mapping, std::string keys) {
  Command command;
  command.argv = {program};
  command.cwd = cwd;
  command.env = {{"VORDEL_DRIVES", mapping}};
  command.env["VORDEL_PRINTER"] = "/dev/null";
  command.keys = std::move(keys);
  return command;
}

Command peerCommand(const std::string& program, std::vector<std::string> args, const fs::path& cwd,
                    const fs::path& stdoutPath) {
  Command command;
  command.argv = {program};
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  command.cwd = cwd;
  command.stdoutPath = stdoutPath;
  return command;
}

void clearOutputs(const Contestant& contestant) {
  // An empty path means that this contestant leaves nothing to clear.
  if (contestant.clears.empty()) return;
  std::error_code error;
  if (fs::is_directory(contestant.clears, error)) {
    emptyFolder(contestant.clears);
  } else {
    // An output that does not exist yet, as before the first run, is no fault here.
    fs::remove(contestant.clears, error);
  }
}

Sample runContestant(ChildRunner& runner, const Contestant& contestant, bool checked) {
  clearOutputs(contestant);
  return runner.run(checked ? contestant.checked : contestant.timed);
}

}  // namespace bench
