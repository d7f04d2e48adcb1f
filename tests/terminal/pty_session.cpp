// A step-by-step session with the program on a pseudo-terminal: see
// pty_session.h.
#include "terminal/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace terminal_test {

namespace {

using Clock = std::chrono::steady_clock;

// Small reads keep the program close behind what the test has looked at.
constexpr std::size_t ReadPiece = 256;

long long millisSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::vector<std::string> environmentOf(const scenario::Tree& tree, const std::string& printer) {
  const char* path = std::getenv("PATH");
  std::vector<std::string> env{
      std::string("PATH=") + (path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin"),
      "TZ=UTC",
      "LC_ALL=C",
      "HOME=" + tree.scratch() + "/home",
      "VORDEL_DRIVES=" + tree.drives(),
      "VORDEL_PRINTER=" + printer,
      "TERM=vt100",
  };
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  return env;
}

int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

PtySession::PtySession(const scenario::Tree& tree, int rows, int cols) {
  static std::atomic<int> counter{0};
  const std::string tag = std::to_string(++counter);
  errorsPath_ = tree.scratch() + "/session-" + tag + ".err";
  const std::vector<std::string> envStrings = environmentOf(tree, tree.scratch() + "/session-" + tag + ".prn");
  std::vector<char*> envp;
  for (const std::string& s : envStrings) envp.push_back(const_cast<char*>(s.c_str()));
  envp.push_back(nullptr);
  std::string program = VORDEL_BINARY;
  char* argv[] = {program.data(), nullptr};

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  ::tcgetattr(slave_, &initialModes_);
  const int errors = ::open(errorsPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (errors < 0) throw std::runtime_error("cannot create " + errorsPath_);
  const std::string root = tree.root();

  child_ = ::fork();
  if (child_ == 0) {
    // Only async-signal-safe calls from here to the exec.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &byDefault, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(slave_, 0);
    ::dup2(slave_, 1);
    ::dup2(errors, 2);
    if (::chdir(root.c_str()) == 0) ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  ::close(errors);
  if (child_ < 0) throw std::runtime_error("fork failed");
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
  if (!ended_ && child_ > 0) {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

// One small read, after waiting up to waitMs for something to read; false
// when nothing came.
bool PtySession::readSome(int waitMs) {
  pollfd input{master_, POLLIN, 0};
  if (::poll(&input, 1, waitMs) <= 0) return false;
  char piece[ReadPiece];
  const ssize_t got = ::read(master_, piece, sizeof piece);
  if (got <= 0) return false;
  output_.append(piece, static_cast<std::size_t>(got));
  return true;
}

bool PtySession::waitFor(std::string_view text, int timeoutMs) {
  const Clock::time_point start = Clock::now();
  std::size_t searchFrom = waitFrom_;
  bool more = true;
  for (;;) {
    const std::size_t at = output_.find(text, searchFrom);
    if (at != std::string::npos) {
      waitFrom_ = at + text.size();
      return true;
    }
    // The next search need only cover what a new piece can complete.
    if (output_.size() >= text.size()) searchFrom = std::max(searchFrom, output_.size() - text.size() + 1);
    if (!more || millisSince(start) > timeoutMs) return false;
    if (readSome(20)) continue;
    if (ended_) {
      more = false;   // nothing more will come
    } else {
      reap();
    }
  }
}

void PtySession::reap() {
  int status = 0;
  if (::waitpid(child_, &status, WNOHANG) == child_) {
    ended_ = true;
    status_ = decodeStatus(status);
  }
}

void PtySession::type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t done = ::write(master_, keys.data(), keys.size());
    if (done > 0) {
      keys.remove_prefix(static_cast<std::size_t>(done));
    } else if (done < 0 && errno != EAGAIN && errno != EINTR) {
      return;
    } else {
      readSome(5);   // the program may be waiting for its output to be read
    }
  }
}

int PtySession::finish(int timeoutMs) {
  const Clock::time_point start = Clock::now();
  while (!ended_) {
    readSome(20);
    reap();
    if (!ended_ && millisSince(start) > timeoutMs) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
      ended_ = true;
      status_ = -1;
    }
  }
  // The terminal hands the last bytes on a little after they were written.
  while (readSome(50)) {
  }
  return status_;
}

std::string PtySession::errors() const {
  std::ifstream in(errorsPath_, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool PtySession::terminalRestored() const {
  termios now{};
  return ::tcgetattr(slave_, &now) == 0 && sameModes(initialModes_, now);
}

}  // namespace terminal_test
