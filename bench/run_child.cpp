#include "run_child.h"

#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "run_files.h"
#include "run_options.h"

extern char** environ;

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

  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string item = *e;
    const std::string name = item.substr(0, item.find('='));
    if (command.env.count(name) == 0 && name != "LC_ALL") environment.push_back(item);
  }
  // One locale for every program: the plain one, which is also the
  // fastest for the peers that sort or compare names.
  environment.push_back("LC_ALL=C");
  for (const auto& [name, value] : command.env) environment.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& item : environment) envp.push_back(item.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = command.argv;
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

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
  const pid_t child = fork();
  if (child < 0) fail("fork failed");
  if (child == 0) {
    const int in = ::open(keysPath.c_str(), O_RDONLY);
    const int out = ::open(command.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(command.cwd.c_str()) != 0) _exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(in);
    ::close(out);
    ::close(err);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::alarm(RunTimeoutSeconds);
    ::execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  runningChild = child;
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  runningChild = 0;

  Sample sample;
  sample.seconds = static_cast<double>(end.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(end.tv_nsec - start.tv_nsec);
  sample.rssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  sample.userSeconds = static_cast<double>(usage.ru_utime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_utime.tv_usec);
  sample.systemSeconds = static_cast<double>(usage.ru_stime.tv_sec) + 1e-6 * static_cast<double>(usage.ru_stime.tv_usec);
  sample.floorMiB = floorMiB;
  if (WIFEXITED(status)) {
    sample.status = WEXITSTATUS(status);
  } else {
    sample.status = 128 + WTERMSIG(status);
    sample.timedOut = WTERMSIG(status) == SIGALRM;
  }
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
