// The contestants of a row: VORDEL driven through its keys, and the peer
// tools a user would pick instead, each with a timed command and a checked
// one whose output is kept and judged first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "run_child.h"

namespace bench {

struct Contestant {
  std::string label;
  std::string missing;                       // why it cannot run, if it cannot
  Command timed;
  Command checked;
  fs::path clears;                           // emptied (a folder) or removed before every run
  std::function<std::string(const Sample&)> check;  // empty when the output is right
};

// VORDEL in `cwd` with the drives of `mapping` (VORDEL_DRIVES) and `keys`
// as its standard input; the printer goes nowhere.
Command vordelCommand(const std::string& program, const fs::path& cwd, const std::string& mapping, std::string keys);
Command peerCommand(const std::string& program, std::vector<std::string> args, const fs::path& cwd,
                    const fs::path& stdoutPath = "/dev/null");

// One run of the contestant, its outputs cleared first.
Sample runContestant(ChildRunner& runner, const Contestant& contestant, bool checked);
// Clears the contestant's outputs, as before every run.
void clearOutputs(const Contestant& contestant);

}  // namespace bench
