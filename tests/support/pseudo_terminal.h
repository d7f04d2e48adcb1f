// A pseudo-terminal for a child run on a terminal: the runner's side
// (master) and the far side the child gets as its controlling terminal.
// The runner keeps its hold on the far side for the life of the object, so
// that the modes can be read after the child has gone and no output is
// lost when the child closes the terminal.
#pragma once

#include <termios.h>

namespace support {

class PseudoTerminal {
 public:
  // Throws std::runtime_error when no terminal can be had.
  PseudoTerminal(int rows, int cols);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }
  int farSide() const { return farSide_; }
  // The far side's modes now: raw mode shows as ICANON clear.
  bool modes(termios& now) const;
  // The far side's modes are those it had when it was opened.
  bool modesRestored() const;

 private:
  int master_ = -1;
  int farSide_ = -1;
  termios initial_{};
};

}  // namespace support
