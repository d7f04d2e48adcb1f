// The mass commands W, M and E stop when an abort key is typed on the
// terminal while their loop over the catalogue runs. The catalogue holds a
// thousand files, the key is typed once the command's own lines show that
// it has handled a few dozen, and the loop must stop at the next entry: not
// before the key (a key polled too early), not at the end (a key never
// polled, or the terminal keeping it back), and with the catalogue, the
// files and the totals telling the same story as the lines on the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "fileops/screen_text.h"
#include "harness/scenario.h"

namespace {

constexpr int FileCount = 1000;
// The command's line for this entry is the cue for the abort key.
constexpr int CueEntry = 40;

std::string fileName(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "F%04d", number);
  return name;
}

void thousandFiles(scenario::Tree& tree) {
  for (int i = 1; i <= FileCount; ++i) tree.file(fileName(i) + ".TXT", "x");
}

int countOf(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// The help screen's count of tagged entries and its totals line.
std::string tagSummary(int tagged) {
  char text[96];
  std::snprintf(text, sizeof text, "%3d  Tagged files = %6dK (%6dK).", tagged, 2 * tagged, tagged);
  return text;
}

enum class Command { WildcardTag, MassCopy, Erase };

struct AbortCase {
  const char* label;
  Command command;
  std::string abortKey;
};
void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.label; }

// Keys that start the command and bring it to the cue; the line that each
// entry handled adds to the screen.
struct CommandRun {
  std::string keys;
  std::string lineOfEntry;   // with the entry's name at its end
};

CommandRun startOf(Command command) {
  const std::string tagAll = "W" + scenario::waitFor("Tag what? ") + "*.*\r" +
                             scenario::waitFor("1. C:F0001   .TXT      2K :*");
  switch (command) {
    case Command::WildcardTag:
      return {"W" + scenario::waitFor("Tag what? ") + "*.*\r", "\nTagging --> C: "};
    case Command::MassCopy:
      return {tagAll + "M" + scenario::waitFor("Copy to drive? ") + "D:\r", "\nCopying  --> C:"};
    case Command::Erase:
      return {"E" + scenario::waitFor("(T/U)? ") + "U" + scenario::waitFor("(Y/N/A)? ") + "N",
              "\nDeleting --> C:"};
  }
  return {};
}

class AbortWhileRunning : public ::testing::TestWithParam<AbortCase> {};

TEST_P(AbortWhileRunning, StopsAtTheNextEntryAndKeepsTheCatalogueTrue) {
  const AbortCase& c = GetParam();
  scenario::Tree tree;
  thousandFiles(tree);
  tree.addDrive('D');

  const CommandRun start = startOf(c.command);
  scenario::Run run;
  run.pty = true;
  run.timeoutMs = 20000;
  // After the abort: the help screen shows the catalogue's own count of
  // entries and tags, then X.
  run.keys = start.keys + scenario::waitFor(start.lineOfEntry + fileName(CueEntry)) + c.abortKey +
             scenario::waitFor("--Aborted--") + "?" + scenario::waitFor("memory buffer.") + "X";
  const scenario::Result r = scenario::run(tree, run);
  const std::string output = screen::withoutCR(r.output);
  const std::string tail = output.substr(output.size() > 1500 ? output.size() - 1500 : 0);
  ASSERT_FALSE(r.timedOut) << "the abort key did not stop the command:\n" << scenario::visible(tail);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.terminalRestored);
  EXPECT_EQ(r.errors, "");

  // The loop stopped part way, after the cue, and said so once.
  const std::size_t aborted = output.find("\n\a--Aborted--\n");
  ASSERT_NE(aborted, std::string::npos) << scenario::visible(tail);
  EXPECT_EQ(countOf(output, "--Aborted--"), 1);
  const std::string during = output.substr(0, aborted);
  const int handled = countOf(during, start.lineOfEntry);
  EXPECT_GE(handled, CueEntry);
  EXPECT_LT(handled, FileCount) << "the key came too late to stop the loop; the test needs a larger catalogue";
  // Nothing of the loop after the abort message.
  EXPECT_EQ(countOf(output.substr(aborted), start.lineOfEntry), 0) << scenario::visible(output.substr(aborted, 400));
  const std::string lastLine = start.lineOfEntry + fileName(handled);
  EXPECT_NE(during.find(lastLine), std::string::npos) << "the entries were not handled in order";

  const std::string help = output.substr(output.rfind("Current directory is"));
  switch (c.command) {
    case Command::WildcardTag:
      EXPECT_NE(help.find(tagSummary(handled)), std::string::npos) << help;
      break;
    case Command::MassCopy:
      // Each entry copied is complete on D: (made in lower case, as a new
      // name without lower-case letters is) and marked done; the others
      // are still tagged.
      for (int i = 1; i <= FileCount; ++i) {
        std::string name = "D:" + fileName(i) + ".txt";
        name[2] = 'f';
        if (i <= handled) {
          EXPECT_EQ(tree.exists(name) ? tree.read(name) : "(missing)", "x") << name;
        } else {
          EXPECT_FALSE(tree.exists(name)) << name;
        }
      }
      EXPECT_NE(help.find(tagSummary(FileCount - handled)), std::string::npos) << help;
      break;
    case Command::Erase: {
      for (int i = 1; i <= FileCount; ++i) EXPECT_EQ(tree.exists(fileName(i) + ".TXT"), i > handled) << fileName(i);
      char count[64];
      std::snprintf(count, sizeof count, "%dK in %d files.", 2 * (FileCount - handled), FileCount - handled);
      EXPECT_NE(help.find(count), std::string::npos) << help;
      break;
    }
  }
}

// Esc is known from the start of a key sequence only by the silence after
// it; Ctrl-C reaches the program as a key because the terminal is raw.
INSTANTIATE_TEST_SUITE_P(
    Terminal, AbortWhileRunning,
    ::testing::Values(AbortCase{"W_x", Command::WildcardTag, "x"}, AbortCase{"W_Esc", Command::WildcardTag, "\x1b"},
                      AbortCase{"M_x", Command::MassCopy, "x"}, AbortCase{"M_Esc", Command::MassCopy, "\x1b"},
                      AbortCase{"E_x", Command::Erase, "x"}, AbortCase{"E_Esc", Command::Erase, "\x1b"},
                      AbortCase{"E_CtrlC", Command::Erase, "\x03"}),
    [](const ::testing::TestParamInfo<AbortCase>& p) { return std::string(p.param.label); });

}  // namespace
