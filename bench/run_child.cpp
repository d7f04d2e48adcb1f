#include "run_child.h"

#include <malloc.h>
#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "run_files.h"
#include "run_options.h"
#include "support/child_runner.h"

namespace bench {

namespace {

// What the signal handler sees: it can reach no object.
volatile sig_atomic_t stopRequested = 0;
volatile pid_t runningChild = 0;

void onStopSignal(int) {
  stopRequested = 1;
  if (runningChild > 0) kill(runningChild, SIGKILL);
}

}  // namespace

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

std::string describeFailure(const Sample& sample) {
  if (sample.timedOut) return "did not end within " + std::to_string(RunTimeoutSeconds) + " s";
  std::string text = "exit status " + std::to_string(sample.status);
  if (!sample.errors.empty()) text += ", standard error: " + sample.errors;
  return text;
}

Sample ChildRunner::run(const Command& command) {
  const fs::path keysPath = scratch_ / ".keys";
  const fs::path errorsPath = scratch_ / ".stderr";
  writeFile(keysPath, command.keys);

  support::Launch launch;
  for (std::string& item : support::currentEnvironment()) {
    const std::string name = item.substr(0, item.find('='));
    if (command.env.count(name) == 0 && name != "LC_ALL") launch.env.push_back(std::move(item));
  }
  // One locale for every program: the plain one, which is also the
  // fastest for the peers that sort or compare names.
  launch.env.push_back("LC_ALL=C");
  for (const auto& [name, value] : command.env) launch.env.push_back(name + "=" + value);
  launch.program = command.argv.at(0);
  launch.args = command.argv;
  launch.cwd = command.cwd.string();
  launch.paths = {keysPath.string(), command.stdoutPath.string(), errorsPath.string()};
  launch.alarmSeconds = RunTimeoutSeconds;

  // A child's peak resident size (ru_maxrss) starts from the size of the
  // process it was forked from, so this one gives back its free memory
  // first, and notes what is left.
  ::malloc_trim(0);
  double floorMiB = 0;
  {
    // Of its pages, a forked child holds at once only the private ones.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("RssAnon:", 0) == 0) floorMiB = std::atof(line.c_str() + 8) / 1024.0;
  }

  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  std::optional<support::Child> child;
  try {
    child.emplace(launch);
  } catch (const std::runtime_error&) {
    fail("fork failed");
  }
  runningChild = child->pid();
  const support::Ended ended = child->wait();
  clock_gettime(CLOCK_MONOTONIC, &end);
  runningChild = 0;

  Sample sample;
  sample.seconds = static_cast<double>(end.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(end.tv_nsec - start.tv_nsec);
  sample.rssMiB = static_cast<double>(ended.usage.ru_maxrss) / 1024.0;
  sample.userSeconds = static_cast<double>(ended.usage.ru_utime.tv_sec) + 1e-6 * static_cast<double>(ended.usage.ru_utime.tv_usec);
  sample.systemSeconds = static_cast<double>(ended.usage.ru_stime.tv_sec) + 1e-6 * static_cast<double>(ended.usage.ru_stime.tv_usec);
  sample.floorMiB = floorMiB;
  sample.status = ended.status;
  sample.timedOut = ended.signal == SIGALRM;
  std::string errors = readFile(errorsPath);
  if (errors.size() > 300) errors.resize(300);
  sample.errors = errors;
  if (stopRequested) {
    std::fprintf(stderr, "run_bench: stopped\n");
    if (!keep_) fs::remove_all(scratch_);
    std::exit(130);
  }
  return sample;
}

}  // namespace bench
