// The one child runner of the tests and the benchmarks: a program started
// with its arguments, environment, folder and standard streams, optionally
// on a pseudo-terminal, under a file-size limit or an alarm, and waited for
// with its exit status and resource use (peak resident size).
//
//     support::Launch launch;
//     launch.program = "/usr/bin/sort";
//     launch.args = {"sort"};
//     launch.env = {"LC_ALL=C"};
//     support::Output out = support::runToEnd(launch, "b\na\n");
//     EXPECT_EQ(out.output, "a\nb\n");
//
// Callers that talk to the child while it runs (the scenario harness, the
// pty sessions) start a Child and keep its descriptors themselves; the
// benchmark starts one, and times it from the fork to the end of wait4.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace support {

struct Launch {
  std::string program;              // the file executed, as given (see findProgram)
  std::vector<std::string> args;    // argv, argv[0] included
  std::vector<std::string> env;     // "NAME=value": the child's whole environment
  std::string cwd;                  // empty: this process's folder
  // Standard input, output and error: a descriptor of this process made the
  // child's, or else a path the child opens (input read-only, output and
  // error created and truncated), or else inherited.
  std::array<int, 3> fds{-1, -1, -1};
  std::array<std::string, 3> paths;
  int terminal = -1;                // a pty's far side: the child leads a session with it
                                    // as its controlling terminal
  bool ownGroup = false;            // the child leads a process group of its own, so that
                                    // a kill of the group reaches its helpers too
  long long fileSizeLimit = -1;     // bytes (RLIMIT_FSIZE), as `ulimit -f`
  unsigned alarmSeconds = 0;        // SIGALRM after this long (0: none)
};

// Why a child never reached its program: a stream, the folder or the limit
// could not be set up (the child exits 126), or the exec failed (127).
enum class StartFault { None, Setup, Exec };

struct Ended {
  int status = -1;      // exit status, or 128 + signal number
  int signal = 0;       // the signal that ended it, or 0
  rusage usage{};       // ru_maxrss is the peak resident size in KiB
};

// A started child. It is killed (its group too, when it has one) and reaped
// when the object goes without having been waited for.
class Child {
 public:
  // Throws std::runtime_error when the fork fails.
  explicit Child(const Launch& launch);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  StartFault fault() const { return fault_; }
  int faultError() const { return faultError_; }   // errno of the fault
  // Signals the child, or its whole group when it leads one.
  void signal(int sig) const;
  // The end, once it has come (block: wait for it); repeated calls answer
  // the same end.
  std::optional<Ended> poll();
  Ended wait();

 private:
  std::optional<Ended> reap(bool block);
  pid_t pid_ = -1;
  bool ownGroup_ = false;
  StartFault fault_ = StartFault::None;
  int faultError_ = 0;
  std::optional<Ended> ended_;
};

// A descriptor of this process, closed when its owner goes.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// A pipe whose ends are closed at an exec: a child gets its end by dup2
// (Launch::fds), and the runner closes its copy once the child has started.
struct Pipe {
  Pipe();   // throws std::runtime_error when no pipe can be had
  UniqueFd readEnd;
  UniqueFd writeEnd;
};

// Exit status of a wait status: the exit code, 128 + the signal, or -1.
int statusOf(int waitStatus);

// Reads what the non-blocking descriptor holds now; false at its end (end
// of file, or EIO once a terminal's other side has gone).
bool drainInto(int fd, std::string& into);
void setNonBlocking(int fd);

struct Output {
  int status = -1;       // exit status, or 128 + signal number
  bool timedOut = false;
  std::string output;    // standard output (and standard error, when merged)
  std::string errors;    // standard error, when captured apart
};

enum class Errors { Apart, Merged, Inherited };

// Runs the child to its end: input on a pipe (no input: /dev/null, unless
// launch gives one), standard output captured, standard error as errors
// says. After timeoutMs (0: none) the child is killed. A program that does
// not start answers 127 (or 126) and the reason in errors.
Output runToEnd(Launch launch, std::optional<std::string_view> input = {}, Errors errors = Errors::Apart,
                int timeoutMs = 0);

// The full path of an executable found along PATH (a name with a '/' is
// checked as it is).
std::optional<std::string> findProgram(const std::string& name);
bool isExecutableFile(const std::string& path);

// This process's environment as "NAME=value" items.
std::vector<std::string> currentEnvironment();

}  // namespace support
