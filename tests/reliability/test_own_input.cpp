// A writer whose destination is the very file it reads: a member extracted
// onto the archive it comes from, a squeezed or unsqueezed file written
// over itself, a file printed into itself. Every spelling of the same host
// file (another drive over the same folder, "." or the folder's path, the
// folder typed after a log from elsewhere, a hard link) must be refused
// before anything is created or truncated: the archive used to be cut to
// nothing before its member was read, and a printer file that is the
// source grew without end.
#include <unistd.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "support/arc_builder.h"
#include "support/lbr_builder.h"
#include "support/packed_samples.h"
#include "support/scenario.h"
#include "reliability/outcome_checks.h"

namespace {

std::string notCopied(const std::string& path) { return "\a\nFile \"" + path + "\" NOT COPIED\n"; }

// ------------------------------------------------- a member onto its archive

// The archive holds a member named like the archive itself, and another.
// In a library the first member is crunched, and its header names the
// library: the decoded member is what would overwrite it.
std::string archiveNamedLikeItsMember(bool library) {
  if (library) {
    return lbrtest::library(
        {{.name = "T.TZT", .content = packedtest::pack(packedtest::Packer::Crunch2, std::string(5000, 'o'), "T.LBR")},
         {.name = "B.TXT", .content = "the other member\r\n"}});
  }
  return arctest::archive({arctest::packedMember("T.ARC", 3, std::string(5000, 'o')),
                           arctest::packedMember("B.TXT", 2, "the other member\r\n")});
}

// Every ".ARC" of a case's text as ".LBR", for the library.
std::string forKind(std::string text, bool library) {
  if (!library) return text;
  for (std::size_t at = text.find(".ARC"); at != std::string::npos; at = text.find(".ARC", at)) text.replace(at, 4, ".LBR");
  return text;
}

struct OwnArchiveCase {
  const char* what;
  std::string keys;
  std::string refused;   // the destination path message 20 names
  std::vector<std::string> extracted{};   // what else the command writes
  std::string cwd{};
  bool sameFolderAsD = false;             // D: is mapped over C:'s folder too
};

void PrintTo(const OwnArchiveCase& c, std::ostream* os) { *os << c.what; }

// Each case over an ARC archive and over an LBR library.
class OwnArchive : public ::testing::TestWithParam<std::tuple<OwnArchiveCase, bool>> {};

TEST_P(OwnArchive, IsRefusedAndKeptWhole) {
  const auto& [c, library] = GetParam();
  const std::string name = forKind("T.ARC", library);
  scenario::Tree tree;
  tree.file(name, archiveNamedLikeItsMember(library));
  tree.dir("WORK");
  const std::string archive = tree.read(name);
  const std::string before = tree.listing();

  scenario::Run run;
  run.keys = forKind(c.keys, library);
  run.cwd = c.cwd;
  if (c.sameFolderAsD) run.env = {{"VORDEL_DRIVES", "C=" + tree.root() + ";D=" + tree.root()}};
  const scenario::Result r = scenario::run(tree, run);

  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find(notCopied(forKind(c.refused, library))), std::string::npos) << scenario::visible(r.output);
  EXPECT_EQ(r.output.find("CRC failed"), std::string::npos) << scenario::visible(r.output);
  EXPECT_TRUE(tree.read(name) == archive) << "the archive changed";
  std::string after = tree.listing();
  for (const std::string& path : c.extracted) {
    EXPECT_EQ(tree.read(path), "the other member\r\n") << path;
    after = reltest::withoutEntries(after, {path});
  }
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(
    EverySpelling, OwnArchive,
    ::testing::Combine(::testing::Values(
        OwnArchiveCase{"CIntoTheRoot", "ZC\\\rZX", "\\T.ARC"},
        OwnArchiveCase{"CIntoTheDrive", "ZCC:\rZX", "C:T.ARC"},
        OwnArchiveCase{"CIntoDot", "ZC.\rZX", ".\\T.ARC"},
        OwnArchiveCase{"CIntoTheFullPathInLowerCase", "ZCc:\\\rZX", "c:\\T.ARC"},
        OwnArchiveCase{"CUnderItsOwnName", "ZCC:\\T.ARC\rZX", "C:\\T.ARC"},
        OwnArchiveCase{"CThroughAnotherDriveOverTheFolder", "ZCD:\\\rZX", "D:\\T.ARC", {}, "", true},
        // Logged from another folder, the archive's folder typed as a path.
        OwnArchiveCase{"CAfterALogFromAnotherFolder", "L\\\rZC\\\rZX", "\\T.ARC", {}, "WORK"},
        // M goes on with the other members.
        OwnArchiveCase{"MRefusesThatMemberAndGoesOn", "ZTTMC:\\\rZX", "C:\\T.ARC", {"b.txt"}},
        OwnArchiveCase{"MThroughAnotherDrive", "ZTTMD:\rZX", "D:T.ARC", {"b.txt"}, "", true}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<OwnArchive::ParamType>& param) {
      return std::string(std::get<0>(param.param).what) + (std::get<1>(param.param) ? "InALibrary" : "");
    });

// ------------------------------------------------ Q's output onto its input

struct OwnQCase {
  const char* what;
  std::function<void(scenario::Tree&)> setUp;
  std::string keys;
  std::string refused;
};

// A squeezed file whose stored name is its own name.
void squeezedUnderItsOwnName(scenario::Tree& tree) {
  tree.file("A.TXT", reltest::squeezedByProgram("A.TXT", reltest::sampleText(3000)));
}
// A plain file whose squeezed name is its own (the extension's second
// letter is already Q).
void plainUnderItsSqueezedName(scenario::Tree& tree) { tree.file("A.TQT", reltest::sampleText(3000)); }

void PrintTo(const OwnQCase& c, std::ostream* os) { *os << c.what; }

class OwnQOutput : public ::testing::TestWithParam<OwnQCase> {};

TEST_P(OwnQOutput, IsRefusedAndTheInputKept) {
  const OwnQCase& c = GetParam();
  scenario::Tree tree;
  c.setUp(tree);
  const std::string before = tree.listing();
  scenario::Run run;
  run.keys = c.keys;
  run.env = {{"VORDEL_DRIVES", "C=" + tree.root() + ";D=" + tree.root()}};
  const scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find(notCopied(c.refused)), std::string::npos) << scenario::visible(r.output);
  EXPECT_EQ(tree.listing(), before);
}

INSTANTIATE_TEST_SUITE_P(
    BothWays, OwnQOutput,
    ::testing::Values(OwnQCase{"UnsqueezeIntoDot", squeezedUnderItsOwnName, "TQU.\rX", ".\\A.TXT"},
                      OwnQCase{"UnsqueezeThroughAnotherDrive", squeezedUnderItsOwnName, "TQUD:\rX", "D:A.TXT"},
                      OwnQCase{"SqueezeIntoDot", plainUnderItsSqueezedName, "TQS.\rX", ".\\A.TQT"},
                      OwnQCase{"SqueezeThroughAnotherDrive", plainUnderItsSqueezedName, "TQSD:\rX", "D:A.TQT"}),
    scenario::CaseName{});

// ---------------------------------------------------- a file printed into itself

const std::string NotPrinted = "\a\nThe printer is the file being printed: nothing printed.\n";

struct OwnPrinterCase {
  const char* what;
  std::function<void(scenario::Tree&)> setUp;
  std::string printerFile;   // relative to the tree, or to its scratch folder
  std::string keys;
  bool inScratch = false;
};

void PrintTo(const OwnPrinterCase& c, std::ostream* os) { *os << c.what; }

class OwnPrinterFile : public ::testing::TestWithParam<OwnPrinterCase> {};

TEST_P(OwnPrinterFile, PrintsNothing) {
  const OwnPrinterCase& c = GetParam();
  scenario::Tree tree;
  c.setUp(tree);
  const std::string before = tree.listing();
  scenario::Run run;
  run.keys = c.keys;
  run.env = {{"VORDEL_PRINTER", c.inScratch ? tree.scratch() + "/" + c.printerFile : tree.path(c.printerFile)}};
  run.timeoutMs = 10000;
  const scenario::Result r = scenario::run(tree, run);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find(NotPrinted), std::string::npos) << scenario::visible(r.output);
  EXPECT_EQ(tree.listing(), before);
}

INSTANTIATE_TEST_SUITE_P(
    SameHostFile, OwnPrinterFile,
    ::testing::Values(
        OwnPrinterCase{"TheSource", [](scenario::Tree& tree) { tree.file("A.TXT", reltest::sampleText(200000)); }, "A.TXT",
                       "PX"},
        OwnPrinterCase{"AHardLinkOfTheSource",
                       [](scenario::Tree& tree) {
                         tree.file("A.TXT", reltest::sampleText(200000));
                         ASSERT_EQ(::link(tree.path("A.TXT").c_str(), (tree.scratch() + "/printer").c_str()), 0);
                       },
                       "printer", "PX", true},
        OwnPrinterCase{"TheOpenArchive",
                       [](scenario::Tree& tree) {
                         tree.file("T.ARC", arctest::archive({arctest::packedMember("B.TXT", 2, reltest::sampleText(200000))}));
                       },
                       "T.ARC", "ZPZX"}),
    scenario::CaseName{});

// A printer file that is another file prints as before.
TEST(OwnPrinterFile, AnotherFilePrints) {
  scenario::Tree tree;
  tree.file("A.TXT", "to the printer\r\n");
  tree.file("PRINTED.OUT", "");
  scenario::Run run;
  run.keys = "PX";
  run.env = {{"VORDEL_PRINTER", tree.path("PRINTED.OUT")}};
  const scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(r.output.find(NotPrinted), std::string::npos);
  EXPECT_EQ(tree.read("PRINTED.OUT"), "to the printer\r\n");
}

}  // namespace
