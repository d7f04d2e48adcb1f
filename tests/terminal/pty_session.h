// VORDEL on a pseudo-terminal, driven step by step: wait for a text, type a
// key the moment it has shown, and so on. Unlike a scenario run, which reads
// whatever the program has written as fast as it comes before it looks for
// a waited-for text, a session reads the screen in small pieces and looks
// after each one. The program can then never be more than the terminal's
// own buffer (some 20 KB) ahead of what the test has seen: a key typed on a
// cue reaches a fast loop while it still runs, however busy the machine.
//
//     terminal_test::PtySession session(tree);
//     ASSERT_TRUE(session.waitFor("Tag what? "));
//     session.type("*.*\r");
//     ASSERT_TRUE(session.waitFor("Tagging --> C: F0040"));
//     session.type("x");
//     EXPECT_EQ(session.finish(), 0);
//
// The program gets the same clean environment as a scenario run: PATH,
// TZ=UTC, LC_ALL=C, HOME and VORDEL_PRINTER in the tree's scratch folder,
// VORDEL_DRIVES of the tree, TERM=vt100, and the sanitizer options.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "support/child_runner.h"
#include "support/pseudo_terminal.h"
#include "support/scenario.h"

namespace terminal_test {

class PtySession {
 public:
  explicit PtySession(const scenario::Tree& tree, int rows = 24, int cols = 80);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Reads until the output after the last text waited for holds text;
  // false when it has not come within the time (or the program ended).
  bool waitFor(std::string_view text, int timeoutMs = 15000);
  void type(std::string_view keys);
  // Reads to the program's end; its exit status, or 128 + the signal that
  // ended it, or -1 when it had to be killed after the time.
  int finish(int timeoutMs = 15000);

  // Everything the terminal has received so far.
  const std::string& output() const { return output_; }
  // Standard error of the program (after finish).
  std::string errors() const;
  // The terminal's modes are those it had before the program started.
  bool terminalRestored() const;

 private:
  bool readSome(int waitMs);
  void reap();   // notes the program's end, if it has ended

  std::string errorsPath_;
  support::PseudoTerminal terminal_;
  std::unique_ptr<support::Child> child_;
  bool ended_ = false;
  int status_ = -1;
  std::string output_;
  std::size_t waitFrom_ = 0;
};

}  // namespace terminal_test
