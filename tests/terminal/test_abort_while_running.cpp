// The mass commands W, M and E stop when an abort key is typed on the
// terminal while their loop over the catalogue runs. The catalogue holds a
// thousand files and the key is typed once the command's own lines show
// that it has handled a few dozen. The loop must stop part way: not before
// the key came (a key polled too early), not at the end (a key never
// polled, or kept back or turned into a signal by the terminal), and with
// the catalogue, the files and the totals telling the same story as the
// lines on the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fileops/screen_text.h"
#include "support/scenario.h"
#include "terminal/pty_session.h"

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

// The steps that start the command, each a text to wait for and the keys
// to type then; and the line that each entry handled adds to the screen.
struct Step {
  std::string waitFor;
  std::string keys;
};
struct CommandRun {
  std::vector<Step> steps;
  std::string lineOfEntry;   // with the entry's name at its end
};

CommandRun startOf(Command command) {
  const std::vector<Step> tagAll = {{"1. C:F0001", "W"}, {"Tag what? ", "*.*\r"}};
  switch (command) {
    case Command::WildcardTag:
      return {tagAll, "\nTagging --> C: "};
    case Command::MassCopy: {
      std::vector<Step> steps = tagAll;
      steps.push_back({"1. C:F0001   .TXT      2K :*", "M"});
      steps.push_back({"Copy to drive? ", "D:\r"});
      return {steps, "\nCopying  --> C:"};
    }
    case Command::Erase:
      return {{{"1. C:F0001", "E"}, {"(T/U)? ", "U"}, {"(Y/N/A)? ", "N"}}, "\nDeleting --> C:"};
  }
  return {};
}

class AbortWhileRunning : public ::testing::TestWithParam<AbortCase> {};

TEST_P(AbortWhileRunning, StopsPartWayAndKeepsTheCatalogueTrue) {
  const AbortCase& c = GetParam();
  scenario::Tree tree;
  thousandFiles(tree);
  tree.addDrive('D');

  const CommandRun start = startOf(c.command);
  terminal_test::PtySession session(tree);
  auto seen = [&session] {
    const std::string& all = session.output();
    return scenario::visible(all.substr(all.size() > 1500 ? all.size() - 1500 : 0), true);
  };
  for (const Step& step : start.steps) {
    ASSERT_TRUE(session.waitFor(step.waitFor)) << step.waitFor << "\n" << seen();
    session.type(step.keys);
  }
  ASSERT_TRUE(session.waitFor(start.lineOfEntry + fileName(CueEntry))) << seen();
  session.type(c.abortKey);
  ASSERT_TRUE(session.waitFor("--Aborted--")) << "the abort key did not stop the command:\n" << seen();
  // The help screen shows the catalogue's own count of entries and tags.
  session.type("?");
  ASSERT_TRUE(session.waitFor("memory buffer.")) << seen();
  session.type("X");
  EXPECT_EQ(session.finish(), 0);
  EXPECT_TRUE(session.terminalRestored());
  EXPECT_EQ(session.errors(), "");
  const std::string output = screen::withoutCR(session.output());

  // The loop stopped part way, after the cue, and said so once.
  const std::size_t aborted = output.find("\n\a--Aborted--\n");
  ASSERT_NE(aborted, std::string::npos) << seen();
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
      // Each entry copied is complete on D: (under its source's host name,
      // which a copy to a drive keeps) and marked done; the others are
      // still tagged.
      for (int i = 1; i <= FileCount; ++i) {
        const std::string name = "D:" + fileName(i) + ".TXT";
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
