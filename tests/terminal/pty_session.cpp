// A step-by-step session with the program on a pseudo-terminal: see
// pty_session.h.
#include "terminal/pty_session.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>

namespace terminal_test {

namespace {

using Clock = std::chrono::steady_clock;

// Small reads keep the program close behind what the test has looked at.
constexpr std::size_t ReadPiece = 256;

long long millisSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

}  // namespace

PtySession::PtySession(const scenario::Tree& tree, int rows, int cols) : terminal_(rows, cols) {
  static std::atomic<int> counter{0};
  const std::string tag = std::to_string(++counter);
  errorsPath_ = tree.scratch() + "/session-" + tag + ".err";
  scenario::Run run;
  run.pty = true;
  support::Launch launch;
  launch.program = scenario::programPath(run);
  launch.env = scenario::environment(tree, run, tree.scratch() + "/session-" + tag + ".prn");
  launch.cwd = tree.root();
  launch.terminal = launch.fds[0] = launch.fds[1] = terminal_.farSide();
  launch.paths[2] = errorsPath_;
  child_ = std::make_unique<support::Child>(launch);
  support::setNonBlocking(terminal_.master());
}

// The child goes (killed and reaped when it has not ended) before the
// terminal closes.
PtySession::~PtySession() = default;

// One small read, after waiting up to waitMs for something to read; false
// when nothing came.
bool PtySession::readSome(int waitMs) {
  pollfd input{terminal_.master(), POLLIN, 0};
  if (::poll(&input, 1, waitMs) <= 0) return false;
  char piece[ReadPiece];
  const ssize_t got = ::read(terminal_.master(), piece, sizeof piece);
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
  if (const std::optional<support::Ended> end = child_->poll()) {
    ended_ = true;
    status_ = end->status;
  }
}

void PtySession::type(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t done = ::write(terminal_.master(), keys.data(), keys.size());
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
      child_->signal(SIGKILL);
      child_->wait();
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

bool PtySession::terminalRestored() const { return terminal_.modesRestored(); }

}  // namespace terminal_test
