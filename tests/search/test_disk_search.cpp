// F run for real: the catalogue search by name and mask, and the walk of a
// whole directory tree with its paths, order, pauses, limits and summary.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "fileops/screen_case.h"
#include "fileops/screen_text.h"
#include "support/scenario.h"

namespace {

using scenario::Tree;

using scenario::CaseName;
using scenario::typed;

std::string searching(const std::string& answer) {
  return "F  Find what? " + answer + "\n\nSearching for \"" + answer + "\". Press ^S to pause, ^X to abort.\n";
}

std::string summary(int directories, int files, int found) {
  char line[128];
  std::snprintf(line, sizeof line, "\n%d directories searched, %d files searched, %d files found.\n", directories,
                files, found);
  return line;
}

// The tree of most walks: matches at every level, a hidden and a system
// one among them, and files that do not match.
//   A.TXT  X.BAK  OTHER/W.BAK  SUB/Y.BAK (hidden)  SUB/DEEP/Z.BAK (system)
//   SUB/DEEP/Z.TXT  D:DATA/Q.BAK
void buildTree(Tree& tree) {
  tree.file("A.TXT", "a");
  tree.file("X.BAK", "x");
  tree.file("OTHER/W.BAK", "w");
  tree.file("SUB/Y.BAK", "y", "H");
  tree.file("SUB/DEEP/Z.BAK", "z", "S");
  tree.file("SUB/DEEP/Z.TXT", "z");
  tree.addDrive('D');
  tree.file("D:DATA/Q.BAK", "q");
}

const std::string RootLine = screen::fileLine(1, "A", "TXT", 2);

struct WalkCase {
  const char* what;
  const char* cwd;
  std::vector<std::string> answers;   // one F per answer
  std::string start;                  // opening and first line
  std::string said;                   // everything the Fs print, lines between them included
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }

class DiskSearch : public ::testing::TestWithParam<WalkCase> {};

TEST_P(DiskSearch, ListsEveryMatchWithItsPath) {
  const WalkCase& c = GetParam();
  Tree tree;
  buildTree(tree);
  scenario::Run run;
  run.cwd = c.cwd;
  for (const std::string& answer : c.answers) run.keys += "F" + answer + "\r";
  run.keys += "X";
  scenario::Result r = scenario::run(tree, run);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(screen::masked(r.output), c.start + c.said + "X") << scenario::visible(r.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiskSearch,
    ::testing::Values(
        // A directory's own matches come before its subdirectories', the
        // subdirectories in directory order; hidden and system files are
        // found; the start directory is not counted.
        WalkCase{"from_the_root", "", {"\\*.BAK"}, screen::opening("C:\\", 4, 4) + RootLine,
                 searching("\\*.BAK") +
                     "Found --> \\X.BAK\n"
                     "Found --> \\OTHER\\W.BAK\n"
                     "Found --> \\SUB\\Y.BAK\n"
                     "Found --> \\SUB\\DEEP\\Z.BAK\n" +
                     summary(3, 6, 4) + RootLine},
        // A bare drive: its current directory, paths without a backslash.
        WalkCase{"bare_drive", "SUB", {"C:"}, screen::opening("C:\\SUB", 2, 4) + screen::dirLine(1, "."),
                 searching("C:") + "Found --> C:Y.BAK\nFound --> C:DEEP\\Z.BAK\nFound --> C:DEEP\\Z.TXT\n" +
                     summary(1, 3, 3) + screen::dirLine(1, ".")},
        // A directory and a trailing separator: an empty pattern, which
        // finds nothing, but the walk still counts.
        WalkCase{"directory_with_separator", "", {"\\SUB\\"}, screen::opening("C:\\", 4, 4) + RootLine,
                 searching("\\SUB\\") + summary(1, 3, 0) + RootLine},
        WalkCase{"directory_and_mask", "", {"SUB\\*.TXT"}, screen::opening("C:\\", 4, 4) + RootLine,
                 searching("SUB\\*.TXT") + "Found --> SUB\\DEEP\\Z.TXT\n" + summary(1, 3, 1) + RootLine},
        // Another drive: its tree, and afterwards that drive is still at
        // the directory it was at, so a second search from its current
        // directory walks the same tree again.
        WalkCase{"other_drive_twice", "", {"D:\\*.BAK", "D:*.BAK"}, screen::opening("C:\\", 4, 4) + RootLine,
                 searching("D:\\*.BAK") + "Found --> D:\\DATA\\Q.BAK\n" + summary(1, 1, 1) + RootLine +
                     searching("D:*.BAK") + "Found --> D:DATA\\Q.BAK\n" + summary(1, 1, 1) + RootLine},
        // A start directory that does not exist is said to be so, rather
        // than walking another one.
        WalkCase{"missing_directory", "", {"\\NOSUCH\\*.BAK"}, screen::opening("C:\\", 4, 4) + RootLine,
                 searching("\\NOSUCH\\*.BAK") + "\a\nCan't chdir to \"\\NOSUCH\"!\n" + RootLine}),
    CaseName());

class FindFile : public ::testing::TestWithParam<screen::Case> {};

TEST_P(FindFile, AnswersAndLandsOnTheMatch) { screen::check(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Cases, FindFile,
    ::testing::Values(
        // \ABC finds only the files named exactly ABC; ABC alone, in the
        // catalogue, every entry whose name begins with ABC, one F after the
        // other, without wrapping round.
        screen::Case{"ExactNameOnDiskAndNamePrefixInTheCatalogue",
                     [](Tree& made) {
                       made.file("A.TXT", "a");
                       made.file("ABC", "1");
                       made.file("ABC.TXT", "2");
                       made.file("ABCD", "3");
                       made.file("SUB/ABC", "4");
                       made.file("SUB/ABCDE.X", "5");
                     },
                     {}, "", "F\\ABC\rFABC\rF\rF\rF\rX",
                     screen::opening("C:\\", 8, 5) + RootLine + searching("\\ABC") +
                         "Found --> \\ABC\nFound --> \\SUB\\ABC\n" + summary(1, 6, 2) + RootLine +
                         "F  Find what? ABC\n" + screen::fileLine(2, "ABC", "", 2) + "F  Find what? \n" +
                         screen::fileLine(3, "ABC", "TXT", 2) + "F  Find what? \n" + screen::fileLine(4, "ABCD", "", 2) +
                         "F  Find what? \n" + screen::fileLine(4, "ABCD", "", 2) + "X"},
        // Before any name has been asked for, an empty answer finds
        // nothing; right after logging "..", it finds the directory just
        // left; a name that matches nothing leaves the current entry.
        screen::Case{"EmptyAnswerBeforeAnyMaskAndAfterLoggingTheParent",
                     [](Tree& made) {
                       made.file("A.TXT", "a");
                       made.file("SUB/B.TXT", "b");
                       made.file("Z.TXT", "z");
                     },
                     {}, "SUB", "F\rL..\rF\rFNONE\rX",
                     screen::opening("C:\\SUB", 2, 3) + screen::dirLine(1, ".") + "F  Find what? \n" +
                         screen::dirLine(1, ".") + "L  New drive/mask? ..\n" + screen::opening("C:\\", 4, 3) + RootLine +
                         "F  Find what? \n" + screen::dirLine(2, "SUB") + "F  Find what? NONE\n" +
                         screen::dirLine(2, "SUB") + "X"},
        // Esc empties the answer, which then finds the next match.
        screen::Case{"EscapeActsAsAnEmptyAnswer",
                     [](Tree& made) {
                       made.file("A1.TXT", "a");
                       made.file("A2.TXT", "a");
                       made.file("A3.TXT", "a");
                     },
                     {}, "", "FA\r FA2\x1bX",
                     screen::opening("C:\\", 6, 3) + screen::fileLine(1, "A1", "TXT", 2) + "F  Find what? A\n" +
                         screen::fileLine(1, "A1", "TXT", 2) + " " + screen::fileLine(2, "A2", "TXT", 2) +
                         "F  Find what? A2\n" + screen::fileLine(3, "A3", "TXT", 2) + "X"}),
    CaseName());

// ------------------------------------------------------------------ pauses

// 50 matches: 22 lines, then a pause before the 23rd; then a pause after
// every 24 lines. The pause waits for a key, which is not echoed; Ctrl-X
// there stops the search without a word and without a summary.
std::string foundLines(int from, int to) {
  std::string lines;
  for (int i = from; i <= to; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "Found --> \\F%02d.T\n", i);
    lines += line;
  }
  return lines;
}

const std::string Pause = "Press any key to continue search, ^X to abort.\n";

TEST(DiskSearchPause, FirstBeforeThe23rdLineThenEvery24) {
  Tree tree;
  for (int i = 1; i <= 50; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.T", i);
    tree.file(name, "");
  }
  scenario::Result r = scenario::run(tree, typed("F\\*.T\r" "q\x13" "X"));
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string first = screen::fileLine(1, "F01", "T", 0);
  EXPECT_EQ(screen::masked(r.output), screen::opening("C:\\", 0, 50) + first + searching("\\*.T") +
                                          foundLines(1, 22) + Pause + foundLines(23, 46) + Pause +
                                          foundLines(47, 50) + summary(0, 50, 50) + first + "X")
      << scenario::visible(r.output);

  scenario::Result stopped = scenario::run(tree, typed("F\\*.T\r\x18X"));
  ASSERT_EQ(stopped.status, 0) << stopped.errors;
  EXPECT_EQ(screen::masked(stopped.output), screen::opening("C:\\", 0, 50) + first + searching("\\*.T") +
                                                foundLines(1, 22) +
                                                "Press any key to continue search, ^X to abort." + first + "X")
      << scenario::visible(stopped.output);
}

// A key typed while the walk runs is taken by the abort check: an abort
// key stops the search with the abort message and no summary.
TEST(DiskSearchAbort, AbortKeyDuringTheWalk) {
  Tree tree;
  buildTree(tree);
  scenario::Run run;
  run.pty = true;
  run.keys = "F\\*.BAK\rx" + scenario::pause(300) + "X";
  scenario::Result r = scenario::run(tree, run);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_TRUE(r.terminalRestored);
  // On a terminal the run ends with a line feed, so that the shell's
  // prompt does not join the last line (it once ended after the "X").
  EXPECT_EQ(screen::masked(screen::withoutCR(r.output)),
            screen::opening("C:\\", 4, 4) + RootLine + searching("\\*.BAK") + "\n\a--Aborted--\n" + RootLine + "X\n")
      << scenario::visible(r.output);
}

// ------------------------------------------------------------------ limits

struct LimitCase {
  int subdirectories;
  std::string said;   // after the Searching line
};
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.subdirectories << " subdirectories"; }

class DiskSearchLimit : public ::testing::TestWithParam<LimitCase> {};

// The list holds the start directory and 510 subdirectories at most; the
// 511th stops the search with message 19.
TEST_P(DiskSearchLimit, ManySubdirectories) {
  const LimitCase& c = GetParam();
  Tree tree;
  for (int i = 1; i <= c.subdirectories; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "D%03d", i);
    ASSERT_EQ(::mkdir(tree.path(name).c_str(), 0755), 0);
  }
  scenario::Result r = scenario::run(tree, typed("F\\*.X\rX"));
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string first = screen::dirLine(1, "D001");
  EXPECT_EQ(screen::masked(r.output),
            screen::opening("C:\\", 0, c.subdirectories) + first + searching("\\*.X") + c.said + first + "X")
      << scenario::visible(r.output).substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiskSearchLimit,
                         ::testing::Values(LimitCase{510, summary(510, 0, 0)},
                                           LimitCase{511, "\a\nSorry - too many directories (> 512)\n"}));

// A link to a directory is seen but not entered: a link back up the tree
// would otherwise walk round until the limit.
TEST(DiskSearchLinks, LoopIsNotFollowed) {
  Tree tree;
  tree.file("A.TXT", "a");
  tree.file("SUB/B.BAK", "b");
  tree.symlink("SUB/LOOP", "..");
  tree.symlink("SUB/SELF", ".");
  scenario::Result r = scenario::run(tree, typed("F\\*.BAK\rX"));
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(screen::masked(r.output), screen::opening("C:\\", 2, 2) + RootLine + searching("\\*.BAK") +
                                          "Found --> \\SUB\\B.BAK\n" + summary(1, 2, 1) + RootLine + "X")
      << scenario::visible(r.output);
}

// A subdirectory that cannot be read is passed over, and the walk goes on
// in the right place: the later directories are searched with their right
// paths, and the walk does not climb out of the tree. Permissions do not
// stop the super-user, so then the program runs without that power.
TEST(DiskSearchUnreadable, SubdirectoryIsSkipped) {
  Tree tree;
  tree.file("A/ONE.BAK", "1");
  tree.file("B/HIDDEN.BAK", "2");
  tree.file("B/IN/TWO.BAK", "2");
  tree.file("C/THREE.BAK", "3");
  tree.file("SUB/A.TXT", "a");
  ASSERT_EQ(::chmod(tree.path("B").c_str(), 0), 0);
  scenario::Run run;
  run.cwd = "SUB";
  run.keys = "F\\*.BAK\rX";
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv to run without root's powers";
    run.program = "/usr/bin/setpriv";
    run.args = {"--inh-caps=-all", "--bounding-set=-all", VORDEL_BINARY};
  }
  scenario::Result r = scenario::run(tree, run);
  ::chmod(tree.path("B").c_str(), 0755);
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string first = screen::dirLine(1, ".");
  EXPECT_EQ(screen::masked(r.output), screen::opening("C:\\SUB", 2, 3) + first + searching("\\*.BAK") +
                                          "Found --> \\A\\ONE.BAK\n"
                                          "Found --> \\C\\THREE.BAK\n" +
                                          summary(4, 3, 2) + first + "X")
      << scenario::visible(r.output);
}

}  // namespace
