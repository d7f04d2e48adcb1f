// V on a long file in a terminal: the text comes a screen at a time, Ctrl-S
// holds it until the next key (which is only the signal to go on), and the
// user's terminal shows each page whole. Ctrl-S only reaches the program
// when the terminal's own flow control is off; with it on, the terminal
// would stop the output itself and wait for Ctrl-Q.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <string>

#include "fileops/screen_text.h"
#include "support/scenario.h"
#include "terminal/screen.h"

namespace {

constexpr int Rows = 24;
const std::string HelpLine = "Press ^S to pause, ^X to abort, L for line, any key to go to next screen\n";

std::string lineText(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "line %03d", number);
  return text;
}

// Lines first to last, each followed by a line feed but the last.
std::string lines(int first, int last, const char* end) {
  std::string text;
  for (int i = first; i <= last; ++i) text += lineText(i) + (i < last ? end : "");
  return text;
}

class TerminalView : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.file("LONG.TXT", lines(1, 100, "\r\n") + "\r\n");
    run_.pty = true;
    run_.timeoutMs = 15000;
  }
  // The screen when the output had reached the end of text.
  std::string screenAt(const scenario::Result& r, const std::string& text) {
    const std::size_t at = r.output.find(text);
    if (at == std::string::npos) return "(never shown: " + text + ")";
    terminal_test::Screen screen(Rows, 80);
    screen.feed(r.output.substr(0, at + text.size()));
    return screen.text();
  }
  scenario::Tree tree_;
  scenario::Run run_;
  const std::string entry_ = screen::fileLine(1, "LONG", "TXT", 2);
};

// Ctrl-S typed with V holds the view before its first character; the x
// typed next only resumes it (it would abort a running view). Each page
// then fills the screen exactly, and x at the page pause ends the view.
TEST_F(TerminalView, ControlSHoldsTheViewAndTheKeyAfterItOnlyResumes) {
  run_.keys = scenario::waitFor("1. C:LONG") + "V\x13" + scenario::pause(200) + "x" +
              scenario::waitFor(lineText(24) + "\r") + " " + scenario::waitFor(lineText(48) + "\r") + "xX";
  const scenario::Result r = scenario::run(tree_, run_);
  ASSERT_FALSE(r.timedOut) << scenario::visible(r.output, true);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.terminalRestored);
  EXPECT_EQ(r.errors, "");
  // On a terminal the run ends with a line feed, so that the shell's
  // prompt does not join the last line (it once ended after the "X").
  EXPECT_EQ(screen::masked(screen::withoutCR(r.output)),
            screen::opening("C:\\", 2, 1) + entry_ + "V\n" + HelpLine + lines(1, 48, "\n") + entry_ + "X\n")
      << scenario::visible(r.output, true);
  EXPECT_EQ(screenAt(r, lineText(24) + "\r"), lines(1, 24, "\n") + "\n");
  EXPECT_EQ(screenAt(r, lineText(48) + "\r"), lines(25, 48, "\n") + "\n");
}

// While Ctrl-S holds the view nothing more is shown; a SIGTERM then ends
// the program with the terminal given back.
TEST_F(TerminalView, NothingIsShownWhileHeldAndSigtermGivesTheTerminalBack) {
  run_.keys = scenario::waitFor("1. C:LONG") + "V\x13" + scenario::waitFor("next screen\r\n") + scenario::pause(300);
  run_.endSignal = SIGTERM;
  const scenario::Result r = scenario::run(tree_, run_);
  ASSERT_FALSE(r.timedOut) << scenario::visible(r.output, true);
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_TRUE(r.terminalRestored);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(screen::masked(screen::withoutCR(r.output)), screen::opening("C:\\", 2, 1) + entry_ + "V\n" + HelpLine)
      << scenario::visible(r.output, true);
}

}  // namespace
