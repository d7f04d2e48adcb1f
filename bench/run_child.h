// Running one program as a child: its command line, folder, environment and
// keys, timed from fork to the end of wait4, which also reports the child's
// peak resident memory. The start and the wait are the tests' own child
// runner (tests/support/child_runner.h).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

namespace fs = std::filesystem;

struct Command {
  std::vector<std::string> argv;          // argv[0] is resolved along PATH
  fs::path cwd;
  std::map<std::string, std::string> env; // set on top of this environment
  std::string keys;                       // standard input
  fs::path stdoutPath = "/dev/null";
};

struct Sample {
  double seconds = 0;
  double rssMiB = 0;
  double userSeconds = 0;   // CPU time in the program itself
  double systemSeconds = 0; // and in the kernel on its behalf
  int status = 0;
  bool timedOut = false;
  double floorMiB = 0;  // this runner's own resident size when it forked
  std::string errors;   // the start of standard error
};

std::string describeFailure(const Sample& sample);

// SIGINT and SIGTERM end the running child at once; the runner then stops
// after it (see ChildRunner::run).
void catchStopSignals();

// Runs the children of one benchmark run. Keys and standard error pass
// through files in the scratch folder, which is removed (unless kept) when
// a stop signal ends the run.
class ChildRunner {
 public:
  ChildRunner(fs::path scratch, bool keepScratch) : scratch_(std::move(scratch)), keep_(keepScratch) {}
  const fs::path& scratch() const { return scratch_; }
  Sample run(const Command& command);

 private:
  fs::path scratch_;
  bool keep_;
};

}  // namespace bench
