// Z on an LZH archive: the listing byte for byte at every header level,
// every method extracted with its CRC-16 checked (M, C, V and P), names
// that must not lead anywhere, damaged archives, methods not read,
// self-extracting programs, the 128-member limit, and the real archives
// (skipped when ../shared is absent).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "codecs/codec_drive.h"
#include "support/listing_text.h"
#include "support/little_endian.h"
#include "support/lzh_builder.h"
#include "support/member_copy.h"
#include "support/scenario.h"
#include "support/zip_builder.h"

namespace {

using lzhtest::Member;
using membertest::CopyCase;
using membertest::noisy;
using membertest::numbered;
using membertest::sampleText;
using membertest::zoomInto;

const std::string Head =
    "Name            Length   Stowage    SF  Size now  Date       Time     CRC\n"
    "============  ========  ========  ====  ========  =========  ======  ====\n";
const std::string Rule = "        ====  ========            ====  ========\n";
const std::string HelpLine = "Press ^S to pause, ^X to abort, L for line, any key to go to next screen\n";

const std::string Text = sampleText(200);
const std::string Big = noisy(300 * 1024);

// Every header level, paths in each of their forms, a directory entry (no
// member), a level 0 header without its CRC (no CRC shown), and methods
// not read.
std::vector<Member> levelsAndPaths() {
  const std::string text = sampleText(40);
  return {{.name = "PLAIN.TXT", .content = "stored bytes\r\n"},
          {.name = "DOCS\\README.TXT", .content = text, .method = "-lh1-"},
          {.name = "NOCRC.DOC", .content = "no check\r\n", .withCrc = false},
          {.name = "UNIX.TXT", .content = text, .method = "-lh5-", .level = 1},
          {.name = "TREE", .directory = "SRC\xFF", .method = "-lhd-", .level = 2},
          {.name = "MAIN.C", .directory = "SRC\xFF" "LIB\xFF", .content = text, .method = "-lh6-", .level = 2},
          {.name = "EXT.TXT", .directory = "ETC\xFF", .content = "ext", .level = 1, .nameInExtended = true},
          {.name = "BEL\x07.TXT", .content = "x"},
          {.name = "OLD.DAT", .content = "abc", .method = "-lh2-"},
          {.name = "LARC.DAT", .content = "abc", .method = "-lz5-"}};
}

// Cross-checked with an independent lister by hand.
const std::string LevelsAndPathsLines =
    "PLAIN.TXT           14   -lh0-      0%        14  24 Aug 87   1:45p  7aee\n"
    "DOCS\\README.TXT      1769   -lh1-     94%       121  24 Aug 87   1:45p  d727\n"
    "NOCRC.DOC           10   -lh0-      0%        10  24 Aug 87   1:45p  \n"
    "UNIX.TXT          1769   -lh5-     95%        96  24 Aug 87   1:45p  d727\n"
    "SRC/LIB/MAIN.C      1769   -lh6-     95%        97  31 Aug 87   1:45p  d727\n"
    "ETC/EXT.TXT          3   -lh0-      0%         3  24 Aug 87   1:45p  3832\n"
    "BEL^G.TXT            1   -lh0-      0%         1  24 Aug 87   1:45p  2200\n"
    "OLD.DAT              3  Unknown!    0%         3  24 Aug 87   1:45p  9738\n"
    "LARC.DAT             3  Unknown!    0%         3  24 Aug 87   1:45p  9738\n";

TEST(LzhZoom, ListsLevelsPathsAndMethodsByteForByte) {
  // By its extensions, and by its first bytes under any other name.
  for (const std::string name : {"TEST.LZH", "TEST.LHA", "ODD.XYZ"}) {
    const scenario::Result r = zoomInto(name, lzhtest::archive(levelsAndPaths()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(scenario::visible(listingOf(r.output)),
              scenario::visible("\nDirectory for " + name + "\n" + Head + LevelsAndPathsLines + Rule +
                                "Total      9      5341             94%       348  \n\n"))
        << name;
  }
}

// A file named .LZH that holds no header says so and lists an empty
// table; the zoom is left at once.
TEST(LzhZoom, FileWithoutHeaderIsNoArchive) {
  for (const std::string& bytes : {std::string("not an archive at all"), std::string(1, '\0'), std::string()}) {
    const scenario::Result r = zoomInto("EMPTY.LZH", bytes, "ZX");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(scenario::visible(listingOf(r.output)),
              scenario::visible("\nDirectory for EMPTY.LZH\n\a\nFile is not an archive.\n" + Head + Rule +
                                "Total      0         0            100%         0  \n\n"));
  }
}

// The bytes decide before the name: a ZIP named .LZH zooms as a ZIP.
TEST(LzhZoom, OtherArchiveNamedLzhIsReadByItsBytes) {
  const scenario::Result r = zoomInto("MISNAMED.LZH", ziptest::archive({{.name = "A.TXT", .content = "a"}}), "ZX");
  EXPECT_NE(listingOf(r.output).find("\nA.TXT                1     --       0%         1"), std::string::npos)
      << scenario::visible(r.output);
  EXPECT_EQ(r.output.find("File is not an archive"), std::string::npos);
}

class LzhCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(LzhCopy, WritesEachMemberAsItMust) { membertest::checkCopyCase(GetParam(), "TEST.LZH"); }

const std::vector<Member> threeMembers = {{.name = "FIRST.TXT", .content = "first\r\n"},
                                          {.name = "SECOND.TXT", .content = Text, .method = "-lh1-"},
                                          {.name = "THIRD.TXT", .content = Text, .method = "-lh5-"}};

// Where each member's header starts in lzhtest::archive of the members.
std::vector<std::size_t> headerOffsets(const std::vector<Member>& members) {
  std::vector<std::size_t> at;
  std::size_t offset = 0;
  for (const Member& m : members) {
    at.push_back(offset);
    offset += lzhtest::member(m).size();
  }
  return at;
}

const std::string Stub = "MZ" + std::string(1261, '\x90');

INSTANTIATE_TEST_SUITE_P(
    Members, LzhCopy,
    ::testing::Values(
        CopyCase{"EveryMethodWithItsCrc",
                 [] {
                   return lzhtest::archive({{.name = "STORED.TXT", .content = "stored bytes\r\n"},
                                            {.name = "LH1.TXT", .content = Text, .method = "-lh1-"},
                                            {.name = "LH4.TXT", .content = Text, .method = "-lh4-", .level = 1},
                                            {.name = "LH5.TXT", .content = Text, .method = "-lh5-", .level = 2},
                                            {.name = "LH6.TXT", .content = Text, .method = "-lh6-"},
                                            {.name = "LH7.TXT", .content = Text, .method = "-lh7-"},
                                            {.name = "EMPTY.DAT", .content = "", .method = "-lh1-"},
                                            {.name = "NOCRC.DOC", .content = "unchecked", .withCrc = false},
                                            // Many output blocks; a tree rebuilt, several blocks.
                                            {.name = "BIGLH1.DAT", .content = Big, .method = "-lh1-"},
                                            {.name = "BIGLH5.DAT", .content = Big, .method = "-lh5-", .level = 1},
                                            {.name = "BIGLH7.DAT", .content = Big, .method = "-lh7-", .level = 2}});
                 },
                 {"Copying  --> C:LH1     .TXT to XDIR\\LH1.TXT"},
                 {"CRC failed", "NOT COPIED", "Warning"},
                 {{"stored.txt", "stored bytes\r\n"},
                  {"lh1.txt", Text},
                  {"lh4.txt", Text},
                  {"lh5.txt", Text},
                  {"lh6.txt", Text},
                  {"lh7.txt", Text},
                  {"empty.dat", ""},
                  {"nocrc.doc", "unchecked"},
                  {"biglh1.dat", Big},
                  {"biglh5.dat", Big},
                  {"biglh7.dat", Big}}},
        // Paths of either separator, drives, devices, control bytes and
        // long names: each lands in XDIR under the last part of its path,
        // cleaned into 8 + 3; a directory entry writes nothing.
        CopyCase{"NamesStayInsideTheDestination",
                 [] {
                   return lzhtest::archive({{.name = "..\\..\\EVIL.TXT", .content = "up"},
                                            {.name = "../UP.TXT", .content = "up too"},
                                            {.name = "/ETC/PASSWD", .content = "absolute"},
                                            {.name = "C:\\AUTOEXEC.BAT", .content = "drive"},
                                            {.name = "C:CONFIG.SYS", .content = "drive too"},
                                            {.name = "DEV\\CON", .content = "device"},
                                            {.name = "PRN.TXT", .content = "device too"},
                                            {.name = "BEL\x07\x1B.TXT", .content = "control"},
                                            {.name = "..", .content = "dots"},
                                            {.name = "DOCS", .method = "-lhd-", .level = 2},
                                            {.name = "EVIL.TXT", .directory = "\xFF..\xFF..\xFF", .content = "again",
                                             .level = 2},
                                            {.name = "a long name.text", .content = "long"}});
                 },
                 {},
                 {"CRC failed", "NOT COPIED"},
                 {{"evil.txt", "up"},
                  {"up.txt", "up too"},
                  {"passwd", "absolute"},
                  {"autoexec.bat", "drive"},
                  {"c_config.sys", "drive too"},
                  {"con_", "device"},
                  {"prn_.txt", "device too"},
                  {"bel__.txt", "control"},
                  {"_._", "dots"},
                  {"evil~1.txt", "again"},
                  {"a_long_n.tex", "long"},
                  {"docs", std::nullopt}}},
        CopyCase{"WrongCrcIsReportedAndTheMemberKept",
                 [] {
                   std::string bytes = lzhtest::archive({{.name = "DATA.TXT", .content = Text, .method = "-lh1-"},
                                                         {.name = "NEXT.TXT", .content = "next"}});
                   // The data CRC of a level 0 header follows its name,
                   // inside what the header's sum covers: the sum mended.
                   bytes[22 + 8] = static_cast<char>(bytes[22 + 8] ^ 0x5A);
                   bytes[1] = static_cast<char>(lzhtest::byteSum(bytes, 2, static_cast<unsigned char>(bytes[0])));
                   return bytes;
                 },
                 {"to XDIR\\DATA.TXT\a CRC failed\n"},
                 {"NOT COPIED"},
                 {{"data.txt", Text}, {"next.txt", "next"}}},
        // Damaged packed data: the member is said to fail and is not
        // written; the next one is.
        CopyCase{"DamagedDataIsNotWritten",
                 [] {
                   std::string bytes = lzhtest::archive(threeMembers);
                   const std::size_t at = headerOffsets(threeMembers)[1];
                   for (std::size_t i = 60; i < 90; ++i) bytes[at + i] = '\xFF';
                   return bytes;
                 },
                 {"CRC failed", "File \"XDIR\\SECOND.TXT\" NOT COPIED"},
                 {},
                 {{"first.txt", "first\r\n"}, {"second.txt", std::nullopt}, {"third.txt", Text}}},
        // Cut inside the third member's data: the first two whole, the
        // third told short and not written.
        CopyCase{"TruncatedMember",
                 [] {
                   const std::string bytes = lzhtest::archive(threeMembers);
                   return bytes.substr(0, headerOffsets(threeMembers)[2] + 60);
                 },
                 {"\a\nWarning: Archive cut short (", "File \"XDIR\\THIRD.TXT\" NOT COPIED"},
                 {},
                 {{"first.txt", "first\r\n"}, {"second.txt", Text}, {"third.txt", std::nullopt}}},
        // Cut inside the third member's header: no third member.
        CopyCase{"HeaderCut",
                 [] {
                   const std::string bytes = lzhtest::archive(threeMembers);
                   return bytes.substr(0, headerOffsets(threeMembers)[2] + 12);
                 },
                 {"\a\nWarning: Archive cut short (21 bytes missing).\n"},
                 {"CRC failed", "NOT COPIED"},
                 {{"first.txt", "first\r\n"}, {"second.txt", Text}, {"third.txt", std::nullopt}}},
        // A damaged header (its sum wrong) is searched past: the members
        // after it still serve.
        CopyCase{"DamagedHeaderIsSkipped",
                 [] {
                   std::string bytes = lzhtest::archive(threeMembers);
                   bytes[headerOffsets(threeMembers)[1] + 1] ^= 0x01;
                   return bytes;
                 },
                 {"\a\nWarning: Damaged part of archive skipped ("},
                 {"CRC failed", "NOT COPIED"},
                 {{"first.txt", "first\r\n"}, {"second.txt", std::nullopt}, {"third.txt", Text}}},
        // The last member claims a packed size far beyond the file: said,
        // and its bytes, which are all there, still serve.
        CopyCase{"HugeClaimedSize",
                 [] {
                   std::string bytes = lzhtest::archive(threeMembers);
                   const std::size_t at = headerOffsets(threeMembers)[2];
                   support::setLong(bytes, at + 7, 0xFFFFFF00u);
                   bytes[at + 1] = static_cast<char>(lzhtest::byteSum(bytes, at + 2, static_cast<unsigned char>(bytes[at])));
                   return bytes;
                 },
                 {"\a\nWarning: Archive cut short (4294966898 bytes missing).\n"},
                 {"CRC failed", "NOT COPIED"},
                 {{"first.txt", "first\r\n"}, {"second.txt", Text}, {"third.txt", Text}}},
        // Methods not read are refused by name; the other members serve.
        CopyCase{"UnknownMethodsAreRefused",
                 [] {
                   return lzhtest::archive({{.name = "OLD.DAT", .content = "abc", .method = "-lh2-"},
                                            {.name = "LARC.DAT", .content = "abc", .method = "-lzs-"},
                                            {.name = "PLAIN.TXT", .content = "plain"}});
                 },
                 {"to XDIR\\OLD.DAT\a\nSorry, I don't know how to deal with this method (-lh2-)\n",
                  "to XDIR\\LARC.DAT\a\nSorry, I don't know how to deal with this method (-lzs-)\n",
                  "File \"XDIR\\OLD.DAT\" NOT COPIED", "File \"XDIR\\LARC.DAT\" NOT COPIED"},
                 {"CRC failed"},
                 {{"old.dat", std::nullopt}, {"larc.dat", std::nullopt}, {"plain.txt", "plain"}}},
        // Self-extracting programs: a stub, then the archive, often
        // without its end byte.
        CopyCase{"SelfExtractingExe",
                 [] { return Stub + lzhtest::archive(threeMembers, false); },
                 {"\nDirectory for GO.EXE\n"},
                 {"CRC failed", "NOT COPIED", "Warning"},
                 {{"first.txt", "first\r\n"}, {"second.txt", Text}, {"third.txt", Text}},
                 "GO.EXE"},
        CopyCase{"SelfExtractingCom",
                 [] { return std::string(3721, '\xE9') + lzhtest::archive(threeMembers) + std::string(90, '\x1A'); },
                 {"\nDirectory for GO.COM\n"},
                 {"CRC failed", "NOT COPIED", "Warning"},
                 {{"first.txt", "first\r\n"}, {"second.txt", Text}, {"third.txt", Text}},
                 "GO.COM"}),
    scenario::CaseName());

// C of one member, V and P of each: C writes it and checks its CRC; the
// viewer and the printer show every method's text exactly.
TEST(LzhZoom, CopyViewAndPrintMembers) {
  const std::string text = sampleText(12);
  const std::vector<Member> members = {{.name = "LH1.TXT", .content = text, .method = "-lh1-"},
                                       {.name = "LH5.TXT", .content = text, .method = "-lh5-", .level = 1},
                                       {.name = "LH7.TXT", .content = text, .method = "-lh7-", .level = 2},
                                       {.name = "STORED.TXT", .content = text}};
  scenario::Tree tree;
  tree.file("TEST.LZH", lzhtest::archive(members));
  tree.dir("XDIR");
  scenario::Run run;
  run.keys = "Z CXDIR\r";   // the second member
  for (std::size_t i = 0; i < members.size(); ++i) run.keys += "V\r";
  run.keys += "PZX";
  const scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(r.status, 0);
  ASSERT_TRUE(tree.exists("XDIR/lh5.txt"));
  EXPECT_TRUE(tree.read("XDIR/lh5.txt") == text);
  EXPECT_EQ(r.output.find("CRC failed"), std::string::npos);
  std::size_t from = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[(i + 1) % members.size()];
    SCOPED_TRACE(m.name);
    const std::size_t help = r.output.find(HelpLine, from);
    ASSERT_NE(help, std::string::npos);
    const std::size_t start = help + HelpLine.size();
    EXPECT_EQ(scenario::visible(r.output.substr(start, text.size())), scenario::visible(text));
    from = start;
  }
  // The last Enter wraps to the second member, which P prints.
  EXPECT_EQ(r.printer, text);
}

// V and P of a method not read say so and show nothing.
TEST(LzhZoom, UnknownMethodIsNotViewedOrPrinted) {
  const scenario::Result r =
      zoomInto("TEST.LZH", lzhtest::archive({{.name = "OLD.DAT", .content = "secret", .method = "-lh3-"}}), "ZVPZX");
  const std::string said = "\a\nSorry, I don't know how to deal with this method (-lh3-)\n";
  const std::size_t first = r.output.find(said);
  ASSERT_NE(first, std::string::npos) << scenario::visible(r.output);
  EXPECT_NE(r.output.find(said, first + 1), std::string::npos);
  EXPECT_EQ(r.output.find("secret"), std::string::npos);
  EXPECT_EQ(r.printer, "");
}

// A program without an archive inside is no archive: Z does nothing; nor
// do bytes that only look like a method id.
TEST(LzhZoom, ProgramWithoutArchiveIsNotZoomed) {
  std::string fake = Stub + "xx-lh1-" + std::string(40, '\0');
  for (const std::string& bytes : {Stub + std::string(5000, '\0'), fake}) {
    const scenario::Result r = zoomInto("GO.EXE", bytes, "ZX");
    EXPECT_EQ(r.output.find("Directory for"), std::string::npos) << scenario::visible(r.output);
  }
}

TEST(LzhZoom, ListsTheFirst128MembersAndWarns) {
  std::vector<Member> members;
  for (int i = 0; i < 130; ++i) members.push_back({.name = numbered(i), .content = "m", .level = i % 3});
  const scenario::Result r = zoomInto("BIG.LZH", lzhtest::archive(members), "ZJ128\rZX");
  const std::string listing = listingOf(r.output);
  EXPECT_NE(listing.find("\nM127.TXT  "), std::string::npos);
  EXPECT_EQ(listing.find("\nM128.TXT  "), std::string::npos);
  EXPECT_NE(r.output.find("\nTotal    128       128              0%       128  \n\n"
                          "\a\nWarning: Too many members in archive (128 shown of 130).\n"),
            std::string::npos)
      << scenario::visible(r.output);
  EXPECT_NE(r.output.find(":M127    .TXT"), std::string::npos);
}

// The real archives: their listings, and every member written with its
// CRC-16 right, each file of its listed length.
TEST(LzhZoom, RealArchivesListAndExtractEveryMember) {
  const std::vector<std::tuple<const char*, std::string, std::vector<membertest::WildMember>>> archives = {
      {"QT41D128.LZH",
       "-README           1920   -lh1-     41%      1135   6 Apr 89   4:00p  3e1b\n"
       "QT-128.PAT       13312   -lh1-     61%      5309   6 Apr 89   4:00p  07ba\n"
       "QT-PATCH.Z        9216   -lh1-     55%      4175   6 Apr 89   4:00p  38ab\n"
       "QTERM.DOC        26752   -lh1-     59%     11163   6 Apr 89   4:00p  1ab2\n"
       "QTERM.FOR          384   -lh1-     39%       235   6 Apr 89   4:00p  63ae\n"
       "QTERM128.COM     13696   -lh1-     30%      9588   6 Apr 89   4:00p  552c\n"
       "SCRIPTS.QTM       8192   -lh1-     58%      3448   6 Apr 89   4:00p  932f\n"
       "VT100.TC           256   -lh1-     40%       155   6 Apr 89   4:00p  67b1\n"
       "        ====  ========            ====  ========\nTotal      8     73728             53%     35208  \n\n",
       {{"-readme", 1920}, {"qt-128.pat", 13312}, {"qt-patch.z", 9216}, {"qterm.doc", 26752},
        {"qterm.for", 384}, {"qterm128.com", 13696}, {"scripts.qtm", 8192}, {"vt100.tc", 256}}},
      {"ZCNFG21.LZH",
       "CFGLIB.LZH       16004   -lh0-      0%     16004   3 Nov 92   5:11p  ea2c\n"
       "CFGSUBS.Z80      12544   -lh1-     60%      5099   3 Nov 92   4:55p  a42e\n"
       "ZCNFG.COM         7936   -lh1-     30%      5615   3 Nov 92   4:55p  f886\n"
       "ZCNFG.HST         6656   -lh1-     52%      3235   3 Nov 92   4:55p  2e81\n"
       "ZCNFG.Z80        72704   -lh1-     61%     28864   3 Nov 92   4:55p  106d\n"
       "ZCNFG21.CFG       4608   -lh1-     54%      2158   3 Nov 92   4:55p  71bd\n"
       "ZCNFG21.FOR        512   -lh1-     45%       284   3 Nov 92   4:55p  cee0\n"
       "ZCNFGCFG.LZH      8299   -lh0-      0%      8299   3 Nov 92   5:04p  f70b\n"
       "ZCNFGHLP.LZH     45238   -lh0-      0%     45238   3 Nov 92   5:03p  0ed5\n"
       "        ====  ========            ====  ========\nTotal      9    174501             35%    114796  \n\n",
       {{"cfglib.lzh", 16004}, {"cfgsubs.z80", 12544}, {"zcnfg.com", 7936}, {"zcnfg.hst", 6656},
        {"zcnfg.z80", 72704}, {"zcnfg21.cfg", 4608}, {"zcnfg21.for", 512}, {"zcnfgcfg.lzh", 8299},
        {"zcnfghlp.lzh", 45238}}},
  };
  for (const auto& [name, lines, members] : archives)
    if (!membertest::checkWildArchive(name, Head, lines, members)) GTEST_SKIP() << "../shared/fixtures/wild is absent";
}

}  // namespace
