// Commands inside the zoom: C and M extract members (messages exactly as
// shown, output files byte for byte), leaving the zoom gives back the
// directory's catalogue, and the limits of the record store.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/arc_builder.h"
#include "support/arc_samples.h"
#include "support/scenario.h"

namespace {

using arctest::Member;

using scenario::runWithKeys;

// The output after the last member line that the zoom loop printed.
std::string afterText(const std::string& output, const std::string& marker) {
  const std::size_t at = output.find(marker);
  return at == std::string::npos ? "(no " + marker + ") " + output : output.substr(at + marker.size());
}

TEST(ArcZoomCommands, MassCopyExtractsEveryTaggedMemberWhole) {
  if (!arctest::haveProgram("arc")) GTEST_SKIP() << "arc not installed";
  arctest::TempFolder folder;
  std::vector<arctest::Sample> samples = arctest::standardSamples();
  samples.push_back({"SKEW.BIN", arctest::skewedBytes(2000, 2)});
  samples.push_back({"NOISY.BIN", arctest::runsBetweenNoise(3)});
  for (const char* command : {"a", "aq"}) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(arctest::makeWithArc(folder, "MADE.ARC", command, samples));
    scenario::Tree tree;
    tree.file("MADE.ARC", arctest::readHostFile(folder.file("MADE.ARC")));
    tree.dir("XDIR");
    // MADE.ARC is entry 1, XDIR entry 2.
    const scenario::Result r = runWithKeys(tree, "ZW*.*\rMXDIR\rZX");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.find("CRC failed"), std::string::npos) << scenario::visible(r.output);
    for (const arctest::Sample& sample : samples) {
      std::string lower = sample.name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      ASSERT_TRUE(tree.exists("XDIR/" + lower)) << sample.name;
      EXPECT_TRUE(tree.read("XDIR/" + lower) == sample.content) << sample.name;
    }
    std::remove(folder.file("MADE.ARC").c_str());
  }
}

// The text from the marker on, as long as expected: the archive's own line
// after leaving (its size in K) is left out.
std::string shownAfter(const std::string& output, const std::string& marker, const std::string& expected) {
  return scenario::visible(afterText(output, marker).substr(0, expected.size()));
}

// C on a member whose data is faulty, with TEST.ARC holding the members and
// XDIR beside it: what is said from the marker on, and the file left.
struct ExtractFaultCase {
  const char* what;
  std::function<std::vector<Member>()> members;
  const char* keys;
  std::string marker;     // the text just before the part compared
  std::string expected;
  std::function<void(const scenario::Tree&)> after;
};
void PrintTo(const ExtractFaultCase& c, std::ostream* os) { *os << c.what; }

class ArcZoomExtract : public ::testing::TestWithParam<ExtractFaultCase> {};

TEST_P(ArcZoomExtract, ReportsTheFaultAndLeavesTheFileAsItMust) {
  const ExtractFaultCase& c = GetParam();
  scenario::Tree tree;
  tree.file("TEST.ARC", arctest::archive(c.members()));
  tree.dir("XDIR");
  const scenario::Result r = runWithKeys(tree, c.keys);
  EXPECT_EQ(shownAfter(r.output, c.marker, c.expected), scenario::visible(c.expected));
  c.after(tree);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ArcZoomExtract,
    ::testing::Values(
        ExtractFaultCase{"BadCrcIsReportedOnceAndTheFileKeptWhole",
                         [] {
                           Member member = arctest::packedMember("DATA.TXT", 6, arctest::textSample(5000));
                           member.crc ^= 0x0101;
                           return std::vector<Member>{member};
                         },
                         "ZCXDIR\rZX", "DATA    .TXT      6K : C",
                         "  Copy to (filespec)? XDIR\n\a CRC failed\n\nTEST.ARC:   1. C:DATA    .TXT      6K : Z\n\n\n"
                         "   1. C:TEST    .ARC",
                         [](const scenario::Tree& left) {
                           EXPECT_EQ(left.read("XDIR/data.txt"), arctest::textSample(5000));
                         }},
        ExtractFaultCase{"WidthByte13ReportsTheBitsThenTheCrc",
                         [] { return std::vector<Member>{arctest::wideMember("WIDE.BIN")}; },
                         // Nothing decoded: short of its length, the member is not
                         // copied.
                         "ZCXDIR\rZX", "(filespec)? XDIR\n",
                         "\a\nFile packed with 13 bits, I can only handle 12\n\a CRC failed\n"
                         "\a\nFile \"XDIR\\WIDE.BIN\" NOT COPIED\n"
                         "\nTEST.ARC:   1. C:WIDE    .BIN      2K : Z\n\n\n   1. C:TEST    .ARC",
                         [](const scenario::Tree& left) { EXPECT_FALSE(left.exists("XDIR/wide.bin")); }},
        // Member 2 abandons back to the zoom loop, which stays; member 1
        // still extracts after it.
        ExtractFaultCase{"StringTooLongAbandonsAndDeletesThePartialFile",
                         [] {
                           Member good = arctest::packedMember("GOOD.TXT", 2, "fine");
                           good.crc = arctest::crc16Bitwise("fine");
                           // 70,000 bytes that decode, so that output has been
                           // flushed to the file, then codes not yet assigned
                           // that leave a chain looping; the stated length
                           // reaches past the good bytes to them.
                           return std::vector<Member>{good, arctest::loopingMember("LOOP.BIN", 70000, 70010)};
                         },
                         "Z CXDIR\rBCXDIR\rZX", "LOOP    .BIN     70K : C  Copy to (filespec)? XDIR\n",
                         "\a\nSorry - not enough memory\n\nTEST.ARC:   2. C:LOOP    .BIN     70K : B"
                         "\nTEST.ARC:   1. C:GOOD    .TXT      2K : C  Copy to (filespec)? XDIR\n"
                         "\nTEST.ARC:   1. C:GOOD    .TXT      2K : Z\n\n\n   1. C:TEST    .ARC",
                         [](const scenario::Tree& left) {
                           EXPECT_FALSE(left.exists("XDIR/loop.bin"));
                           EXPECT_EQ(left.read("XDIR/good.txt"), "fine");
                         }}),
    scenario::CaseName());

TEST(ArcZoomCommands, LeavingGivesBackTheCatalogueAndTheTags) {
  scenario::Tree tree;
  tree.file("A.TXT", std::string(100, 'a'));
  tree.file("B.TXT", std::string(3000, 'b'));
  tree.file("C.TXT", std::string(10, 'c'));
  tree.file("TEST.ARC", arctest::archive({arctest::packedMember("M1.TXT", 2, std::string(5000, 'm')),
                                          arctest::packedMember("M2.TXT", 2, "x")}));
  // Tag A and B, go to TEST.ARC, zoom, tag member 1, leave; then tag C.
  const scenario::Result r = runWithKeys(tree, "TT ZTZBTX");
  const std::string expected =
      "\nTEST.ARC:   1. C:M1      .TXT      6K : T  Tagged files =      6K (     5K)."
      "\nTEST.ARC:   2. C:M2      .TXT      2K : Z\n\n\n   4. C:TEST    .ARC";
  EXPECT_EQ(shownAfter(r.output, "  \n\n", expected), scenario::visible(expected));
  // Entry 3 is C.TXT again, and the totals go on from A and B's.
  EXPECT_NE(r.output.find("\n   3. C:C       .TXT      2K : T  Tagged files =      8K (     5K)."), std::string::npos)
      << scenario::visible(r.output);
}

TEST(ArcZoomCommands, ExtractingIntoTheLoggedDirectoryLogsItAgain) {
  scenario::Tree tree;
  tree.file("TEST.ARC", arctest::archive({arctest::packedMember("NEW.TXT", 3, "new file\r\n")}));
  const scenario::Result r = runWithKeys(tree, "ZCNEW.TXT\rZX");
  EXPECT_NE(r.output.find(" : Z\n\n\n   1. C:NEW     .TXT      2K : X"), std::string::npos) << scenario::visible(r.output);
  EXPECT_EQ(tree.read("new.txt"), "new file\r\n");
}

TEST(ArcZoomCommands, A896EntryDirectoryZoomsAnd897DoNot) {
  for (int entries : {896, 897}) {
    scenario::Tree tree;
    for (int i = 0; i + 1 < entries; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%03d.TXT", i);
      tree.file(name, "");
    }
    tree.file("TEST.ARC", arctest::archive({arctest::packedMember("M.TXT", 2, "m")}));
    // TEST.ARC is the last entry; after the zoom J 1 shows the first file.
    const scenario::Result r = runWithKeys(tree, "J" + std::to_string(entries) + "\rZZJ1\rX");
    if (entries == 896) {
      EXPECT_NE(r.output.find("\nDirectory for TEST.ARC\n"), std::string::npos);
      EXPECT_NE(r.output.find("TEST.ARC:   1. C:M       .TXT      2K : Z\n\n\n 896. C:TEST    .ARC      2K : J"), std::string::npos)
          << scenario::visible(r.output.substr(r.output.size() - 600));
    } else {
      EXPECT_NE(r.output.find(" 897. C:TEST    .ARC      2K : Z\a\nCan't zoom! Too many files in directory.\n\n 897. "),
                std::string::npos)
          << scenario::visible(r.output.substr(r.output.size() - 600));
    }
    EXPECT_NE(r.output.find("\n   1. C:F000    .TXT      0K : X"), std::string::npos);
  }
}

TEST(ArcZoomCommands, ZOnADirectoryLogsItAndOnOtherFilesDoesNothing) {
  scenario::Tree tree;
  tree.file("PLAIN.TXT", "text");
  tree.file("SUB/INNER.TXT", "x");
  const scenario::Result r = runWithKeys(tree, "Z ZX");
  EXPECT_NE(r.output.find("\n   1. C:PLAIN   .TXT      2K : Z\n   1. C:PLAIN"), std::string::npos) << scenario::visible(r.output);
  EXPECT_NE(r.output.find("   >        : Z\n\n\nVORDEL 3 - Version 1.020  08/24/87\n\nCurrent directory is C:\\SUB\n"),
            std::string::npos)
      << scenario::visible(r.output);
}

}  // namespace
