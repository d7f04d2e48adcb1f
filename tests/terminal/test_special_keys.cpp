// Arrow keys and the other special keys pressed on a terminal. A terminal
// sends them as escape sequences whose last byte is a letter: Left is
// ESC [ D, and D deletes. The program must take each sequence whole, as the
// DOS extended pair (0, then the scan code), so that none of its letters
// reaches the dispatcher as a command. The scan code then acts as the key
// it equals, as it does under DOS: 48h (Up) and 4Bh (Left) are no command,
// 50h (Down) is P, 4Dh (Right) is M.
#include <gtest/gtest.h>

#include <string>

#include "fileops/screen_text.h"
#include "support/scenario.h"

namespace {

struct KeyCase {
  const char* label;
  std::string keys;       // typed when the first entry shows; X follows
  std::string after;      // what the screen shows from there to the X
  std::string printer;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.label; }

// The first entry shown again, as after every key without a command.
const std::string Again = screen::fileLine(1, "A", "TXT", 2, "R");

std::string again(int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += Again;
  return text;
}

class SpecialKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SpecialKeys, ArriveWholeAndNoLetterOfTheSequenceIsACommand) {
  const KeyCase& c = GetParam();
  scenario::Tree tree;
  tree.file("A.TXT", "hello\r\n", "R", scenario::DosStamp{1987, 8, 24, 13, 45, 10});
  tree.file("B.DAT", std::string(3000, 'b'));
  const std::string before = tree.listing();
  scenario::Run run;
  run.pty = true;
  run.timeoutMs = 15000;
  run.keys = scenario::waitFor("1. C:A") + c.keys + "X";
  const scenario::Result r = scenario::run(tree, run);
  ASSERT_FALSE(r.timedOut) << scenario::visible(r.output, true);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.terminalRestored);
  EXPECT_EQ(r.errors, "");
  // On a terminal the run ends with a line feed, so that the shell's
  // prompt does not join the last line (it once ended after the "X").
  EXPECT_EQ(screen::masked(screen::withoutCR(r.output)), screen::opening("C:\\", 6, 2) + Again + c.after + "X\n")
      << scenario::visible(r.output, true);
  EXPECT_EQ(r.printer, c.printer);
  EXPECT_EQ(tree.listing(), before);
}

// Each key is typed as the terminal sends it, all of a case's keys in one
// go, as a fast typist or a held key delivers them.
INSTANTIATE_TEST_SUITE_P(
    Terminal, SpecialKeys,
    ::testing::Values(
        // Each extended key is two keys to the browse loop: 0, then its
        // scan code; neither is a command here, so the entry shows twice.
        KeyCase{"UpAndLeft", "\x1b[A\x1b[D", again(4), ""},
        // The same keys in the terminal's application mode (vt100 keypad).
        KeyCase{"UpAndLeftApplicationMode", "\x1bOA\x1bOD", again(4), ""},
        KeyCase{"HomeAndEnd", "\x1b[H\x1b[F\x1b[1~\x1b[4~", again(8), ""},
        KeyCase{"F1ToF4", "\x1bOP\x1bOQ\x1bOR\x1bOS", again(8), ""},
        // Sequences that are no key (shift-tab, the start and end of a
        // paste, a terminal's answer to a query) are swallowed whole.
        KeyCase{"UnknownSequences", "\x1b[Z\x1b[200~\x1b[201~\x1b[?1;2c", "", ""},
        // Down is 50h, the P of print (not the B of its sequence, which
        // would move back); the file goes to the printer.
        KeyCase{"DownPrints", "\x1b[B" + scenario::waitFor("\n\r\n   1. C:A"), again(1) + "\n" + Again, "hello\r\n"},
        // Right is 4Dh, the M of mass copy (not the C of copy), which asks
        // for a drive; Enter alone gives up.
        KeyCase{"RightAsksForADrive", "\x1b[C" + scenario::waitFor("Copy to drive? ") + "\r",
                again(1) + "\n  Copy to drive? \n" + Again, ""}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.label); });

}  // namespace
