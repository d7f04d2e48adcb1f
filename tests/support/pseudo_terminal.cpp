// Pseudo-terminals for child runs: see pseudo_terminal.h.
#include "support/pseudo_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace support {

namespace {

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace

PseudoTerminal::PseudoTerminal(int rows, int cols) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (::openpty(&master_, &farSide_, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
  // Neither side may leak into a child: the child gets the far side as its
  // standard streams, by dup2.
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(farSide_, F_SETFD, FD_CLOEXEC);
  ::tcgetattr(farSide_, &initial_);
}

PseudoTerminal::~PseudoTerminal() {
  ::close(master_);
  ::close(farSide_);
}

bool PseudoTerminal::modes(termios& now) const { return ::tcgetattr(farSide_, &now) == 0; }

bool PseudoTerminal::modesRestored() const {
  termios now{};
  return modes(now) && sameModes(initial_, now);
}

}  // namespace support
