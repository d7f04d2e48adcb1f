// The child runner: see child_runner.h.
#include "support/child_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

// Starts a program in a child process and gathers its output, errors and exit status. Child
// prepares the arguments, forks, and waits on a report pipe until the program has started or the
// child has said why it could not. runToEnd builds on it: one poll loop feeds the input and drains
// the outputs, so that neither side gets stuck on a full pipe, and a timeout kills the child.
// Helpers look programs up and copy the environment.
extern char** environ;

namespace support {

namespace {

// What the child tells the runner when it cannot reach the program: the
// stage and its errno, over a pipe that the exec closes.
struct FaultReport {
  int stage = 0;
  int error = 0;
};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void failInChild(int report, StartFault stage) {
  const FaultReport fault{static_cast<int>(stage), errno};
  [[maybe_unused]] ssize_t written = ::write(report, &fault, sizeof fault);
  ::_exit(stage == StartFault::Setup ? 126 : 127);
}

[[noreturn]] void childSide(const Launch& launch, char* const* argv, char* const* envp, int report) {
  // The runner's own handlers and blocked signals are not the program's.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  // Ignored signals and the blocked mask would otherwise survive the exec. The calls for SIGKILL
  // and SIGSTOP fail, and that is passed over.
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &byDefault, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Only a session leader can take a controlling terminal, hence setsid first; it also makes a new
  // group, so setpgid is not needed.
  if (launch.terminal >= 0) {
    ::setsid();
    ::ioctl(launch.terminal, TIOCSCTTY, 0);
  } else if (launch.ownGroup) {
    ::setpgid(0, 0);
  }
  // A descriptor wins over a path, and with neither the stream is inherited. Paths are opened
  // before the chdir below, so relative ones start from the runner's folder.
  for (int stream = 0; stream < 3; ++stream) {
    const std::string& path = launch.paths[static_cast<std::size_t>(stream)];
    int from = launch.fds[static_cast<std::size_t>(stream)];
    if (from < 0 && !path.empty()) {
      from = stream == 0 ? ::open(path.c_str(), O_RDONLY) : ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (from < 0) failInChild(report, StartFault::Setup);
      ::dup2(from, stream);
      // Opened without close-on-exec, the spare descriptor would otherwise stay open in the
      // program.
      if (from != stream) ::close(from);
    } else if (from == stream) {
      ::fcntl(stream, F_SETFD, 0);   // kept across the exec
    } else if (from >= 0) {
      ::dup2(from, stream);
    }
  }
  if (launch.fileSizeLimit >= 0) {
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(launch.fileSizeLimit);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) failInChild(report, StartFault::Setup);
  }
  if (!launch.cwd.empty() && ::chdir(launch.cwd.c_str()) != 0) failInChild(report, StartFault::Setup);
  // A pending alarm survives the exec, and SIGALRM, back at its default, then ends the program.
  if (launch.alarmSeconds > 0) ::alarm(launch.alarmSeconds);
  ::execve(launch.program.c_str(), argv, envp);
  failInChild(report, StartFault::Exec);
}

// The pointers lead into items, which must stay alive and unchanged while they are in use; execve
// needs the closing null.
std::vector<char*> pointersTo(std::vector<std::string>& items) {
  std::vector<char*> out;
  for (std::string& item : items) out.push_back(item.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Child::Child(const Launch& launch) : ownGroup_(launch.ownGroup || launch.terminal >= 0) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> args = launch.args.empty() ? std::vector<std::string>{launch.program} : launch.args;
  std::vector<std::string> env = launch.env;
  const std::vector<char*> argv = pointersTo(args);
  const std::vector<char*> envp = pointersTo(env);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw std::runtime_error("child runner: pipe failed");

  pid_ = ::fork();
  if (pid_ == 0) childSide(launch, argv.data(), envp.data(), report[1]);
  ::close(report[1]);
  if (pid_ < 0) {
    ::close(report[0]);
    throw std::runtime_error("child runner: fork failed");
  }
  // Both sides set the group: no race with the exec.
  if (launch.ownGroup && launch.terminal < 0) ::setpgid(pid_, pid_);
  FaultReport fault;
  ssize_t got = 0;
  // Blocks until a report comes or the exec closes the child's write end, which reads as 0 bytes.
  // The runner's own write end has to be closed before this, or that end would never be seen.
  do {
    got = ::read(report[0], &fault, sizeof fault);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof fault)) {
    fault_ = static_cast<StartFault>(fault.stage);
    faultError_ = fault.error;
  }
}

// A child not yet reaped is killed and waited for, so that it is left neither running nor as a
// zombie.
Child::~Child() {
  if (!ended_) {
    signal(SIGKILL);
    reap(true);
  }
}

void Child::signal(int sig) const {
  if (ownGroup_) {
    ::kill(-pid_, sig);   // the group may outlive its leader
  } else if (!ended_) {
    ::kill(pid_, sig);    // once reaped, the number may be another process's
  }
}

// Keeps the result, since a child can be waited for only once. An empty answer means that it still
// runs (when not blocking) or that wait4 failed.
std::optional<Ended> Child::reap(bool block) {
  if (ended_) return ended_;
  int status = 0;
  Ended end;
  pid_t got = 0;
  do {
    got = ::wait4(pid_, &status, block ? 0 : WNOHANG, &end.usage);
  } while (got < 0 && errno == EINTR);
  if (got != pid_) return std::nullopt;
  end.status = statusOf(status);
  end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  ended_ = end;
  return ended_;
}

std::optional<Ended> Child::poll() { return reap(false); }

Ended Child::wait() { return *reap(true); }

// Follows the shell's convention: exit 3 gives 3, death by SIGKILL (9) gives 137.
int statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Answers true while more may come and false once the stream is done. fd must be non-blocking, or
// the read after the last data would hold up the caller.
bool drainInto(int fd, std::string& into) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return true;
    return false;   // 0: end of file; EIO: the terminal's other side is gone
  }
}

void UniqueFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

Pipe::Pipe() {
  int ends[2];
  // Close-on-exec keeps the spare ends out of the program; the copies dup2 makes do not carry the
  // flag.
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("child runner: pipe failed");
  readEnd.reset(ends[0]);
  writeEnd.reset(ends[1]);
}

namespace {

long long millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

Output runToEnd(Launch launch, std::optional<std::string_view> input, Errors errors, int timeoutMs) {
  std::optional<Pipe> in, err;
  Pipe out;
  // An empty input still gets a pipe, which is closed at once; with no input, stdin is /dev/null
  // unless the caller has set it.
  if (input) {
    in.emplace();
    launch.fds[0] = in->readEnd.get();
  } else if (launch.fds[0] < 0 && launch.paths[0].empty()) {
    launch.paths[0] = "/dev/null";
  }
  launch.fds[1] = out.writeEnd.get();
  if (errors == Errors::Apart) {
    err.emplace();
    launch.fds[2] = err->writeEnd.get();
  } else if (errors == Errors::Merged) {
    launch.fds[2] = out.writeEnd.get();
  }

  Output result;
  Child child(launch);
  // Only the child holds its ends now, so that its end of output is seen.
  UniqueFd inFd, outFd = std::move(out.readEnd), errFd;
  out.writeEnd.reset();
  if (in) {
    in->readEnd.reset();
    inFd = std::move(in->writeEnd);
  }
  if (err) {
    err->writeEnd.reset();
    errFd = std::move(err->readEnd);
  }
  for (const UniqueFd* fd : {&inFd, &outFd, &errFd})
    if (*fd) setNonBlocking(fd->get());
  std::string_view left = input ? *input : std::string_view();
  if (left.empty()) inFd.reset();

  const auto start = std::chrono::steady_clock::now();
  // Each poll lasts 20 ms at most, so that the timeout is checked even while the child is silent.
  while (outFd || errFd || inFd) {
    pollfd fds[3];
    nfds_t count = 0;
    if (outFd) fds[count++] = {outFd.get(), POLLIN, 0};
    if (errFd) fds[count++] = {errFd.get(), POLLIN, 0};
    if (inFd) fds[count++] = {inFd.get(), POLLOUT, 0};
    ::poll(fds, count, 20);
    if (inFd) {
      const ssize_t done = ::write(inFd.get(), left.data(), left.size());
      if (done > 0) left.remove_prefix(static_cast<std::size_t>(done));
      // EAGAIN and EINTR leave the rest for the next pass; another error gives up the input but
      // goes on reading output.
      if (left.empty() || (done < 0 && errno != EAGAIN && errno != EINTR)) inFd.reset();
    }
    if (outFd && !drainInto(outFd.get(), result.output)) outFd.reset();
    if (errFd && !drainInto(errFd.get(), result.errors)) errFd.reset();
    // A timeoutMs of 0 or less sets no limit. Output gathered before the kill is kept.
    if (timeoutMs > 0 && millisSince(start) > timeoutMs) {
      result.timedOut = true;
      child.signal(SIGKILL);
      break;
    }
  }
  result.status = child.wait().status;
  if (child.fault() != StartFault::None) {
    // With inherited errors the reason still goes to result.errors, which is otherwise empty then.
    std::string& reason = errors == Errors::Merged ? result.output : result.errors;
    reason += launch.program + ": " + std::strerror(child.faultError());
  }
  return result;
}

std::optional<std::string> findProgram(const std::string& name) {
  // A name with a slash is taken as a path and PATH is not searched, as in a shell.
  if (name.find('/') != std::string::npos) {
    if (isExecutableFile(name)) return name;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty element of PATH is the current directory.
    std::string candidate = dir.empty() ? std::string(1, '.') : dir;
    candidate += '/';
    candidate += name;
    if (isExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  // Directories can carry the execute bit too, hence the test for a regular file.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> currentEnvironment() {
  std::vector<std::string> out;
  for (char** item = environ; *item != nullptr; ++item) out.emplace_back(*item);
  return out;
}

}  // namespace support
