// R, "." and Y run for real: the disk changes and the catalogue follows in
// place, in sorted order, without a new log.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fileops/screen_case.h"
#include "fileops/screen_text.h"
#include "support/arc_builder.h"
#include "support/scenario.h"

namespace {

using scenario::Tree;

scenario::Result runKeys(const Tree& tree, std::string keys, std::vector<std::string> args = {}) {
  scenario::Run run;
  run.keys = std::move(keys);
  run.args = std::move(args);
  return scenario::run(tree, run);
}

// ------------------------------------------------------------------------ Y

struct AttributeCase {
  const char* answer;
  const char* before;   // letters for Tree::file
  const char* after;    // Tree::attributes: read-only, hidden, system, archive
  const char* shown;    // the marks of the entry line afterwards
};
void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.answer << " on " << c.before; }

class SetAttributes : public ::testing::TestWithParam<AttributeCase> {};

// The answer starts from archive only; A takes the archive bit away, and
// A alone keeps the other bits as they were.
TEST_P(SetAttributes, AnswerLettersGiveTheAttribute) {
  const AttributeCase& c = GetParam();
  Tree tree;
  tree.file("X.TXT", "x", c.before);
  scenario::Result r = runKeys(tree, std::string("TY") + c.answer + "\rX");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(screen::masked(r.output),
            screen::opening("C:\\", 2, 1) + screen::fileLine(1, "X", "TXT", 2, c.before) +
                "T  Tagged files =      2K (     1K).\n" + screen::fileLine(1, "X", "TXT", 2, c.before, '*') +
                "Y  Attributes to set (A,H,S,R or None)? " + c.answer + "\n" + "\nSetting --> C: X       .TXT to " +
                c.answer + "  \n" + screen::fileLine(1, "X", "TXT", 2, c.shown, '#') + "X")
      << scenario::visible(r.output);
  EXPECT_EQ(tree.attributes("X.TXT"), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, SetAttributes,
                         ::testing::Values(AttributeCase{"A", "RH", "RH..", "RH-A"},
                                           AttributeCase{"AH", "RHS", ".H..", "H-A"},
                                           AttributeCase{"None", "RHS-A", "...A", ""},
                                           AttributeCase{"hr", "", "RH.A", "RH"},
                                           AttributeCase{"s", "-A", "..SA", "S"}));

// Only tagged files are handled, and they leave the tag totals as done
// entries that the retag command brings back.
TEST(SetAttributesTags, HandlesTaggedFilesOnlyAndRetagBringsThemBack) {
  Tree tree;
  tree.file("A.TXT", "a");
  tree.file("B.TXT", "b");
  tree.dir("SUB");
  scenario::Result r = runKeys(tree, "T YR\rAX");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(screen::masked(r.output),
            screen::opening("C:\\", 4, 3) + screen::fileLine(1, "A", "TXT", 2) +
                "T  Tagged files =      2K (     1K)." + screen::fileLine(2, "B", "TXT", 2) + " " +
                screen::dirLine(3, "SUB") + "Y  Attributes to set (A,H,S,R or None)? R\n" +
                "\nSetting --> C: A       .TXT to R  \n" + screen::dirLine(3, "SUB") + "A" +
                "\nRetagging --> C: A       .TXT     Tagged files =      2K (     1K).\n" +
                screen::dirLine(3, "SUB") + "X")
      << scenario::visible(r.output);
  EXPECT_EQ(tree.attributes("A.TXT"), "R..A");
  EXPECT_EQ(tree.attributes("B.TXT"), "...A");
}

// ------------------------------------------------------------------------ R

class RenameEntry : public ::testing::TestWithParam<screen::Case> {};

TEST_P(RenameEntry, TypesANewNameAndSeesTheCatalogue) { screen::check(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameEntry,
    ::testing::Values(
        // A lower-case answer is stored upper case, as the directory lists
        // it, and the entry moves to its sorted place while the current
        // number stays.
        screen::Case{"LowerCaseNameLandsInItsSortedPlace",
                     [](Tree& made) {
                       made.file("A.TXT", "a");
                       made.file("M.TXT", "m");
                       made.file("Z.TXT", "z");
                     },
                     {}, "", "Rn.txt\r X",
                     screen::opening("C:\\", 6, 3) + screen::fileLine(1, "A", "TXT", 2) + "R  New name? n.txt\n" +
                         screen::fileLine(1, "M", "TXT", 2) + " " + screen::fileLine(2, "N", "TXT", 2) + "X",
                     [](const Tree& left) {
                       EXPECT_FALSE(left.exists("A.TXT"));
                       EXPECT_EQ(left.read("n.txt"), "a");
                     }},
        // With a path the file leaves the logged directory, which is read
        // again: the entry disappears.
        screen::Case{"IntoTheParentDirectory",
                     [](Tree& made) {
                       made.file("SUB/A.TXT", "a");
                       made.file("SUB/B.TXT", "b");
                     },
                     {"SUB"}, "", "  R..\\MOVED.TXT\rX",
                     screen::opening("C:\\SUB", 4, 4) + screen::dirLine(1, ".") + " " + screen::dirLine(2, "..") + " " +
                         screen::fileLine(3, "A", "TXT", 2) + "R  New name? ..\\MOVED.TXT\n" +
                         screen::fileLine(3, "B", "TXT", 2) + "X",
                     [](const Tree& left) {
                       EXPECT_EQ(left.read("moved.txt"), "a");
                       EXPECT_FALSE(left.exists("SUB/A.TXT"));
                     }},
        // Refusals: a name that is taken, and an empty answer, which gives
        // up silently.
        screen::Case{"TakenNameIsRefusedAndEmptyAnswerGivesUp",
                     [](Tree& made) {
                       made.file("A.TXT", "a");
                       made.file("B.TXT", "b");
                     },
                     {}, "", "RB.TXT\rR\rX",
                     screen::opening("C:\\", 4, 2) + screen::fileLine(1, "A", "TXT", 2) +
                         "R  New name? B.TXT\n\a\n  File cannot be renamed!" + screen::fileLine(1, "A", "TXT", 2) +
                         "R  New name? \n" + screen::fileLine(1, "A", "TXT", 2) + "X",
                     [](const Tree& left) {
                       EXPECT_EQ(left.read("A.TXT"), "a");
                       EXPECT_EQ(left.read("B.TXT"), "b");
                     }},
        // A new name that is not a plain 8.3 name stays on disk as typed;
        // the catalogue takes the name the directory lists it under, never
        // the name of another file (here FOO, which "foo bar" would parse
        // to).
        screen::Case{"NameThatIsNoPlainDosNameIsListedAsTheDirectoryShowsIt",
                     [](Tree& made) {
                       made.file("A.TXT", "a");
                       made.file("FOO", "foo");
                     },
                     {}, "", "Rfoo bar\r X",
                     screen::opening("C:\\", 4, 2) + screen::fileLine(1, "A", "TXT", 2) + "R  New name? foo bar\n" +
                         screen::fileLine(1, "FOO", "", 2) + " " + screen::fileLine(2, "FOOBAR~1", "", 2) + "X",
                     [](const Tree& left) {
                       EXPECT_EQ(left.read("foo bar"), "a");
                       EXPECT_EQ(left.read("FOO"), "foo");
                     }}),
    scenario::CaseName());

// While zoomed, R renames the member's entry alone: the disk file of the
// same name stays as it is, and C then extracts the member under its new
// name. A path, a wildcard or another member's name is refused.
TEST(RenameEntryZoomed, RenamesOnlyTheMember) {
  Tree tree;
  tree.file("A.ARC", arctest::archive({arctest::packedMember("HELLO.TXT", 2, "hello"),
                                        arctest::packedMember("WORLD.TXT", 2, "world")}));
  tree.file("HELLO.TXT", "disk");
  scenario::Result r = runKeys(tree, "ZRnew.txt\rR..\\X.TXT\rRWORLD.TXT\rR*.TXT\rC.\rZX");
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string member = "\nA.ARC:   1. C:NEW     .TXT      2K : ";
  const std::string refused = "\a\n  File cannot be renamed!" + member;
  const std::string expected = "R  New name? new.txt\n" + member + "R  New name? ..\\X.TXT\n" + refused +
                               "R  New name? WORLD.TXT\n" + refused + "R  New name? *.TXT\n" + refused +
                               "C  Copy to (filespec)? .\n";
  const std::size_t at = r.output.find("R  New name?");
  ASSERT_NE(at, std::string::npos) << scenario::visible(r.output);
  EXPECT_EQ(r.output.substr(at, expected.size()), expected) << scenario::visible(r.output);
  EXPECT_EQ(tree.read("new.txt"), "hello");
  EXPECT_EQ(tree.read("HELLO.TXT"), "disk");
  EXPECT_FALSE(tree.exists("X.TXT"));
  EXPECT_FALSE(tree.exists("WORLD.TXT"));
}

// ------------------------------------------------------------------------ .

// A new directory in the logged directory joins the catalogue in its
// sorted place; one made elsewhere leaves the catalogue alone; a name that
// exists is refused with its own message.
TEST(MakeDirectory, InTheLoggedDirectoryElsewhereAndRefused) {
  Tree tree;
  tree.file("A.TXT", "a");
  tree.dir("SUB");
  scenario::Result r = runKeys(tree, ".SUB\\NEW\r.MID\r.SUB\r  X");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(screen::masked(r.output),
            screen::opening("C:\\", 2, 2) + screen::fileLine(1, "A", "TXT", 2) + ".  New directory name? SUB\\NEW\n" +
                screen::fileLine(1, "A", "TXT", 2) + ".  New directory name? MID\n" +
                screen::fileLine(1, "A", "TXT", 2) + ".  New directory name? SUB\n" +
                "\a\nCan't create directory \"SUB\".\n" + screen::fileLine(1, "A", "TXT", 2) + " " +
                screen::dirLine(2, "MID") + " " + screen::dirLine(3, "SUB") + "X")
      << scenario::visible(r.output);
  EXPECT_TRUE(tree.exists("SUB/new"));
  EXPECT_TRUE(tree.exists("mid"));
}

}  // namespace
