// D and E run for real: what they ask, what they say, what they leave on
// disk, and how the catalogue closes up behind a deleted entry.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <ostream>
#include <string>
#include <vector>

#include "fileops/screen_case.h"
#include "fileops/screen_text.h"
#include "support/scenario.h"

namespace {

using scenario::Tree;

using scenario::CaseName;
scenario::Result runKeys(const Tree& tree, std::string keys, std::vector<std::string> args = {}) {
  scenario::Run run;
  run.keys = std::move(keys);
  run.args = std::move(args);
  return scenario::run(tree, run);
}

// ------------------------------------------------------------ D, a directory

struct DirectoryCase {
  const char* what;
  std::function<void(Tree&)> build;   // SUB and its contents; A.TXT is always there
  const char* keys;                   // typed at SUB's line (entry 2)
  const char* said;                   // what follows the D
  bool subStays;
  std::vector<const char*> kept;      // entries that must survive
  std::vector<const char*> gone;      // entries that must be deleted
  std::function<void(const Tree&)> verify = [](const Tree&) {};
};
void PrintTo(const DirectoryCase& c, std::ostream* os) { *os << c.what; }

class DeleteDirectory : public ::testing::TestWithParam<DirectoryCase> {};

// The directory question comes first and always, with the word "directory";
// a directory with files (hidden and system ones count) asks a second
// time; subdirectories and read-only files keep the directory.
TEST_P(DeleteDirectory, AsksReportsAndKeepsWhatItMust) {
  const DirectoryCase& c = GetParam();
  Tree tree;
  tree.file("A.TXT", "a");
  tree.dir("SUB");
  c.build(tree);
  scenario::Result r = runKeys(tree, std::string(" D") + c.keys + "X");
  ASSERT_EQ(r.status, 0) << r.errors;

  std::string expected = screen::opening("C:\\", 2, 2) + screen::fileLine(1, "A", "TXT", 2) + " " +
                         screen::dirLine(2, "SUB") + "D" + c.said;
  expected += c.subStays ? screen::dirLine(2, "SUB") : screen::fileLine(1, "A", "TXT", 2);
  expected += "X";
  EXPECT_EQ(screen::masked(r.output), expected) << scenario::visible(r.output);
  EXPECT_EQ(tree.exists("SUB"), c.subStays);
  for (const char* name : c.kept) EXPECT_TRUE(tree.exists(name)) << name;
  for (const char* name : c.gone) EXPECT_FALSE(tree.exists(name)) << name;
  c.verify(tree);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteDirectory,
    ::testing::Values(
        DirectoryCase{"with_files_hidden_and_system",
                      [](Tree& made) {
                        made.file("SUB/F.TXT", "f");
                        made.file("SUB/H.TXT", "h", "H");
                        made.file("SUB/S.SYS", "s", "S");
                      },
                      "YY",
                      "  Delete directory? Y\n\aDirectory contains files. Delete all files? Y",
                      false, {"A.TXT"}, {"SUB/F.TXT", "SUB/H.TXT", "SUB/S.SYS"}},
        DirectoryCase{"empty", [](Tree&) {}, "Y", "  Delete directory? Y", false, {"A.TXT"}, {}},
        DirectoryCase{"refused_at_the_first_question", [](Tree& made) { made.file("SUB/F.TXT", "f"); }, "N",
                      "  Delete directory? N", true, {"SUB/F.TXT"}, {}},
        DirectoryCase{"refused_at_the_files_question", [](Tree& made) { made.file("SUB/F.TXT", "f"); }, "YN",
                      "  Delete directory? Y\n\aDirectory contains files. Delete all files? N", true,
                      {"SUB/F.TXT"}, {}},
        DirectoryCase{"holding_only_subdirectories",
                      [](Tree& made) {
                        made.dir("SUB/INNER");
                        made.dir("SUB/OUTER");
                      },
                      "Y", "  Delete directory? Y\a\nCan't erase INNER!\n\a\nCan't erase OUTER!\n", true,
                      {"SUB/INNER", "SUB/OUTER"}, {}},
        DirectoryCase{"holding_a_read_only_file",
                      [](Tree& made) {
                        made.file("SUB/B.TXT", "b");
                        made.file("SUB/RO.TXT", "r", "R");
                      },
                      "YY",
                      "  Delete directory? Y\n\aDirectory contains files. Delete all files? Y"
                      "\a\nCan't erase RO.TXT!\n",
                      true, {"SUB/RO.TXT"}, {"SUB/B.TXT"}},
        // A link inside the directory is never followed out of it: a link
        // to a directory keeps SUB like any subdirectory, a link to a file
        // goes as a link, and what they point at (outside the drive) stays.
        DirectoryCase{"holding_links_out_of_it",
                      [](Tree& made) {
                        const std::string keep = made.scratch() + "/KEEP";
                        ASSERT_EQ(::mkdir(keep.c_str(), 0755), 0);
                        const std::string kept = keep + "/K.TXT";
                        std::FILE* f = std::fopen(kept.c_str(), "w");
                        ASSERT_NE(f, nullptr);
                        std::fclose(f);
                        made.symlink("SUB/OUT", keep);
                        made.symlink("SUB/FL.TXT", kept);
                      },
                      "YY",
                      "  Delete directory? Y\n\aDirectory contains files. Delete all files? Y"
                      "\a\nCan't erase OUT!\n",
                      true, {"SUB/OUT"}, {"SUB/FL.TXT"},
                      [](const Tree& made) {
                        struct stat st {};
                        EXPECT_EQ(::stat((made.scratch() + "/KEEP/K.TXT").c_str(), &st), 0);
                      }}),
    CaseName());

// D on a link to a directory removes the link alone.
TEST(DeleteDirectoryLink, LinkToADirectoryGoesAsALinkAndItsTargetStays) {
  Tree tree;
  tree.file("REAL/F.TXT", "f");
  tree.symlink("LINK", "REAL");
  scenario::Result r = runKeys(tree, "DYX");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(screen::masked(r.output), screen::opening("C:\\", 0, 2) + screen::dirLine(1, "LINK") +
                                          "D  Delete directory? Y" + screen::dirLine(1, "REAL") + "X")
      << scenario::visible(r.output);
  EXPECT_FALSE(tree.exists("LINK"));
  EXPECT_TRUE(tree.exists("REAL/F.TXT"));
}

// Under that system the disks are reset and the logged directory made
// current again before the emptied directory is removed; the result is the
// same.
TEST(DeleteDirectoryConcurrent, RemovesTheDirectoryUnderCpcdos41) {
  Tree tree;
  tree.file("A.TXT", "a");
  tree.file("SUB/F.TXT", "f");
  scenario::Run run;
  run.env = {{"OS", "CPCDOS 4.1"}};
  run.keys = " DYY ";
  scenario::Result r = scenario::run(tree, run);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find("D  Delete directory? Y\n\aDirectory contains files. Delete all files? Y\n   1. C:A"),
            std::string::npos)
      << scenario::visible(r.output);
  EXPECT_FALSE(tree.exists("SUB"));
  EXPECT_TRUE(tree.exists("A.TXT"));
}

// ------------------------------------------------------------- D, the edges

class DeleteEntry : public ::testing::TestWithParam<screen::Case> {};

TEST_P(DeleteEntry, AsksAndClosesUpTheCatalogue) { screen::check(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteEntry,
    ::testing::Values(
        screen::Case{"DotEntriesAreRefused", [](Tree& made) { made.file("SUB/A.TXT", "a"); }, {"SUB"}, "", "D X",
                     screen::opening("C:\\SUB", 2, 3) + screen::dirLine(1, ".") + "D\a\nCan't erase . or ..!\n" +
                         screen::dirLine(1, ".") + " " + screen::dirLine(2, "..") + "X"},
        screen::Case{"ReadOnlyFileIsAskedForASecondTime",
                     [](Tree& made) {
                       made.file("A.TXT", "a", "R");
                       made.file("B.TXT", "b", "R");
                     },
                     {}, "", "DYN" "DYY" "X",
                     screen::opening("C:\\", 4, 2) + screen::fileLine(1, "A", "TXT", 2, "R") +
                         "D  Delete file? Y\a  R/O. Delete? N" + screen::fileLine(1, "A", "TXT", 2, "R") +
                         "D  Delete file? Y\a  R/O. Delete? Y" + screen::fileLine(1, "B", "TXT", 2, "R") + "X",
                     [](const Tree& left) {
                       EXPECT_FALSE(left.exists("A.TXT"));
                       EXPECT_TRUE(left.exists("B.TXT"));
                     }},
        // Deleting the last entry makes entry 1 current; deleting the only
        // one leaves the empty catalogue.
        screen::Case{"LastAndOnlyEntry",
                     [](Tree& made) {
                       made.file("A.TXT", "a");
                       made.file("B.TXT", "b");
                     },
                     {}, "", " DY" "DY" "X",
                     screen::opening("C:\\", 4, 2) + screen::fileLine(1, "A", "TXT", 2) + " " +
                         screen::fileLine(2, "B", "TXT", 2) + "D  Delete file? Y" + screen::fileLine(1, "A", "TXT", 2) +
                         "D  Delete file? Y" + std::string(screen::NoFiles) + "X",
                     [](const Tree& left) {
                       EXPECT_FALSE(left.exists("A.TXT"));
                       EXPECT_FALSE(left.exists("B.TXT"));
                     }}),
    CaseName());

// The directory summary loses the entry's size in whole 2 K units: 2 K for
// one byte, 4 K for 2,049 bytes, nothing for an empty file; the tag totals
// lose a tagged entry.
TEST(DeleteEntry, SummaryAndTagTotalsDrop) {
  Tree tree;
  tree.file("A.TXT", "a");
  tree.file("B.TXT", std::string(2049, 'b'));
  tree.file("C.TXT", "");
  scenario::Result r = runKeys(tree, "?TB" "DY?" "DY?" "DY?" "X");
  ASSERT_EQ(r.status, 0) << r.errors;
  static const std::regex summary(R"(   (\d+)K in (\d+) files\.)");
  std::vector<std::string> totals;
  for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), summary); it != std::sregex_iterator();
       ++it) {
    totals.push_back((*it)[1].str() + "/" + (*it)[2].str());
  }
  EXPECT_EQ(totals, (std::vector<std::string>{"6/3", "6/3", "4/2", "0/1", "0/0"}));
  static const std::regex tagged(R"(Tagged files = +(\d+)K \( *(\d+)K\))");
  std::vector<std::string> tags;
  for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), tagged); it != std::sregex_iterator();
       ++it) {
    tags.push_back((*it)[1].str() + "/" + (*it)[2].str());
  }
  // ? shows the totals, T tags A (2 K, 1 K), B goes back to it; the help
  // screens after each delete show A's share gone with it.
  EXPECT_EQ(tags, (std::vector<std::string>{"0/0", "2/1", "0/0", "0/0", "0/0"}));
}

// ------------------------------------------------------------------------ E

// A key typed ahead is seen by the abort check of the first entry: an
// abort key ends the erase before anything is deleted.
TEST(EraseFilesAbort, AbortKeyStopsTheErase) {
  Tree tree;
  tree.file("A.TXT", "a");
  tree.file("B.TXT", "b");
  scenario::Run run;
  run.pty = true;
  run.keys = "EUNx" + scenario::pause(300) + "X";
  scenario::Result r = scenario::run(tree, run);
  ASSERT_EQ(r.status, 0) << r.errors;
  // On a terminal the run ends with a line feed, so that the shell's
  // prompt does not join the last line (it once ended after the "X").
  EXPECT_EQ(screen::masked(screen::withoutCR(r.output)),
            screen::opening("C:\\", 4, 2) + screen::fileLine(1, "A", "TXT", 2) +
                "E\n  Erase tagged or untagged files (T/U)? U\n  Do you wish to be prompted (Y/N/A)? N\n"
                "\n\a--Aborted--\n" +
                screen::fileLine(1, "A", "TXT", 2) + "X\n")
      << scenario::visible(r.output);
  EXPECT_TRUE(tree.exists("A.TXT"));
  EXPECT_TRUE(tree.exists("B.TXT"));
}

struct EraseCase {
  const char* what;
  const char* keys;        // after A.TXT is tagged and marked done by Y
  std::string said;        // from the E on
  std::vector<const char*> kept;
  std::vector<const char*> gone;
};
void PrintTo(const EraseCase& c, std::ostream* os) { *os << c.what; }

class EraseFiles : public ::testing::TestWithParam<EraseCase> {};

// The tree: A.TXT (done after Y), B.TXT (read-only), C.TXT (tagged), SUB
// (a directory, never erased).
TEST_P(EraseFiles, ChoosesByTagStateAndSkipsDirectories) {
  const EraseCase& c = GetParam();
  Tree tree;
  tree.file("A.TXT", "a");
  tree.file("B.TXT", "b", "R");
  tree.file("C.TXT", "c");
  tree.dir("SUB");
  // T on A, Y with None marks it done; then T on C, which stays tagged.
  scenario::Result r = runKeys(tree, std::string("TYNone\r T") + c.keys + "X");
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string setup =
      screen::opening("C:\\", 6, 4) + screen::fileLine(1, "A", "TXT", 2) + "T  Tagged files =      2K (     1K)." +
      screen::fileLine(2, "B", "TXT", 2, "R") + "Y  Attributes to set (A,H,S,R or None)? None\n" +
      "\nSetting --> C: A       .TXT to None  \n" + screen::fileLine(2, "B", "TXT", 2, "R") + " " +
      screen::fileLine(3, "C", "TXT", 2) + "T  Tagged files =      2K (     1K)." + screen::dirLine(4, "SUB");
  const std::string output = screen::masked(r.output);
  ASSERT_EQ(output.substr(0, setup.size()), setup) << scenario::visible(r.output);
  EXPECT_EQ(output.substr(setup.size()), c.said) << scenario::visible(r.output);
  for (const char* name : c.kept) EXPECT_TRUE(tree.exists(name)) << name;
  for (const char* name : c.gone) EXPECT_FALSE(tree.exists(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EraseFiles,
    ::testing::Values(
        // Only tag state 1 counts as tagged: U takes the done A too, N
        // still asks about the read-only B, and SUB is passed over.
        EraseCase{"untagged_without_prompts", "EUNY",
                  "E\n  Erase tagged or untagged files (T/U)? U\n  Do you wish to be prompted (Y/N/A)? N\n"
                  "Deleting --> C:A       .TXT  \n"
                  "Deleting --> C:B       .TXT  \a  R/O. Delete? Y\n" +
                      screen::fileLine(1, "C", "TXT", 2, "", '*') + "X",
                  {"C.TXT", "SUB"}, {"A.TXT", "B.TXT"}},
        EraseCase{"untagged_read_only_refused", "EUNN",
                  "E\n  Erase tagged or untagged files (T/U)? U\n  Do you wish to be prompted (Y/N/A)? N\n"
                  "Deleting --> C:A       .TXT  \n"
                  "Deleting --> C:B       .TXT  \a  R/O. Delete? N\n" +
                      screen::fileLine(1, "B", "TXT", 2, "R") + "X",
                  {"B.TXT", "C.TXT", "SUB"}, {"A.TXT"}},
        EraseCase{"tagged_with_prompts", "ETYN",
                  "E\n  Erase tagged or untagged files (T/U)? T\n  Do you wish to be prompted (Y/N/A)? Y\n"
                  "Deleting --> C:C       .TXT    Delete file? N\n" +
                      screen::dirLine(4, "SUB") + "X",
                  {"A.TXT", "B.TXT", "C.TXT"}, {}},
        EraseCase{"tagged_confirmed", "ETYY",
                  "E\n  Erase tagged or untagged files (T/U)? T\n  Do you wish to be prompted (Y/N/A)? Y\n"
                  "Deleting --> C:C       .TXT    Delete file? Y\n" +
                      screen::fileLine(1, "A", "TXT", 2, "", '#') + "X",
                  {"A.TXT", "B.TXT"}, {"C.TXT"}},
        EraseCase{"other_key_at_the_first_question", "EQ",
                  "E\n  Erase tagged or untagged files (T/U)? Q" + screen::dirLine(4, "SUB") + "X",
                  {"A.TXT", "B.TXT", "C.TXT"}, {}},
        EraseCase{"a_at_the_prompt_question_ends_it", "ETA",
                  "E\n  Erase tagged or untagged files (T/U)? T\n  Do you wish to be prompted (Y/N/A)? A" +
                      screen::dirLine(4, "SUB") + "X",
                  {"A.TXT", "B.TXT", "C.TXT"}, {}}),
    CaseName());

}  // namespace
