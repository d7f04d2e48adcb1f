// What a user sees on a 24 by 80 terminal: the screen after the start, and
// the screen after ?, read from a model of the terminal that the program's
// output has gone through. Faults this catches: line ends that leave a
// staircase (LF without CR), a help screen that scrolls its first lines
// away or is not cleared first, control bytes or sequences the terminal
// would act on in its own way, and reverse-video marks on the wrong cells.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/scenario.h"
#include "terminal/screen.h"

namespace {

// The free space of the host disk changes from run to run: its figure
// becomes '#'.
std::string maskFree(std::string text) {
  constexpr std::string_view Free = "K free.";
  for (std::size_t at = text.find(Free); at != std::string::npos; at = text.find(Free, at + Free.size())) {
    std::size_t digits = at;
    while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
    text.replace(digits, at - digits, "#");
    at = digits + 1;
  }
  return text;
}

constexpr std::string_view ClearScreen = "\x1b[H\x1b[2J";

class TerminalScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.file("A.TXT", "hello\r\n", "R", scenario::DosStamp{1987, 8, 24, 13, 45, 10});
    tree_.file("B.DAT", std::string(3000, 'b'), "H");
    run_.pty = true;
    run_.timeoutMs = 15000;
  }
  scenario::Tree tree_;
  scenario::Run run_;
};

TEST_F(TerminalScreen, StartShowsBannerStatusAndTheFirstEntry) {
  run_.keys = scenario::waitFor("1. C:A") + "X";
  const scenario::Result r = scenario::run(tree_, run_);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.terminalRestored);
  EXPECT_EQ(r.errors, "");
  terminal_test::Screen screen(24, 80);
  screen.feed(r.output);
  EXPECT_EQ(screen.problems(), "");
  EXPECT_EQ(maskFree(screen.text()),
            "\n"
            "VORDEL 3 - Version 1.020  08/24/87\n"
            "\n"
            "Current directory is C:\\\n"
            "Drive C:????????.???   6K in 2 files. #K free.\n"
            "\n"
            "   1. C:A       .TXT      2K : X\n");
  // Read-only marks the first letter of the extension.
  EXPECT_EQ(screen.reverse(6), "                 ^");
  // The run ends with a line feed, so the shell's prompt starts a line of
  // its own instead of joining the last entry line (it once stayed at
  // row 6, column 32).
  EXPECT_EQ(screen.cursorRow(), 7);
  EXPECT_EQ(screen.cursorColumn(), 0);
}

// The help screen is cleared first and fits the terminal: its title on the
// top row, the status and totals below the commands, the current entry on
// the last line used, nothing scrolled away.
TEST_F(TerminalScreen, HelpFillsAClearedScreen) {
  run_.keys = scenario::waitFor("1. C:A") + "T" + scenario::waitFor("2. C:B") + "?" +
              scenario::waitFor("memory buffer.") + "X";
  const scenario::Result r = scenario::run(tree_, run_);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.terminalRestored);
  EXPECT_EQ(r.errors, "");

  const std::size_t clear = r.output.find(ClearScreen);
  ASSERT_NE(clear, std::string::npos) << scenario::visible(r.output, true);
  terminal_test::Screen before(24, 80);
  before.feed(r.output.substr(0, clear));
  EXPECT_EQ(before.row(7), "   2. C:B       .DAT      4K : ?");

  terminal_test::Screen screen(24, 80);
  screen.feed(r.output);
  EXPECT_EQ(screen.problems(), "");
  EXPECT_EQ(screen.scrolled(), 0);
  EXPECT_EQ(maskFree(screen.text()),
            "                       Vordelix 3 Version 1.020  08/24/87\n"
            "\n"
            "  - Utility -                              - File functions -\n"
            "?       This help screen                 B      Move back one file\n"
            "!       Escape to DOS                    C      Copy current file\n"
            ".       Create new directory             D      Delete current file/directory\n"
            "I       Timestamp display toggle         F      Find file/directory\n"
            "L       Log to new disk/directory        J      Jump to file number\n"
            "S       Check remaining space            R      Rename file/directory\n"
            "X       Exit to DOS                      V      View file\n"
            "Z       Zoom into archive/directory      P      Print file\n"
            "\n"
            "                              - Mass operations -\n"
            "A       Retag files                      E      Erase tagged/untagged files\n"
            "T       Tag current file                 M      Mass copy tagged files\n"
            "U       Untag current file               Q      Squeeze/Unsqueeze tagged files\n"
            "W       Wildcard tag files               Y      Set attributes on tagged files\n"
            "\n"
            "Current directory is C:\\\n"
            "Drive C:????????.???   6K in 2 files. #K free.\n"
            "  1  Tagged files =      2K (     1K).     63K used for memory buffer.\n"
            "\n"
            "   2. C:B       .DAT      4K : X\n");
  // Hidden marks the second letter of the extension.
  EXPECT_EQ(screen.reverse(22), "                  ^");
}

}  // namespace
