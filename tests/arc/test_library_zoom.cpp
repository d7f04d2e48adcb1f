// Z on an LBR library: the listing byte for byte, deleted entries passed
// over, names kept distinct, plain members written as they are with their
// CRC checked, libraries cut short; packed members (squeezed, crunched of
// both generations, CrLZH of both) written decoded by C and M under the
// name their header keeps and shown decoded by V and P, names that meet
// within one M kept apart by ~N aliases, each packed member's own checksum
// checked, damaged members leaving nothing, hostile stored names kept
// inside the destination; and the real libraries (skipped when ../shared
// is absent).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "codecs/codec_drive.h"
#include "support/lbr_builder.h"
#include "support/listing_text.h"
#include "support/memory_squeeze.h"
#include "support/packed_samples.h"
#include "support/member_copy.h"
#include "support/scenario.h"

namespace {

using lbrtest::Entry;
using packedtest::Packer;
using packedtest::pack;

using membertest::numbered;
using membertest::zoomInto;

const std::string Head =
    "Name            Length  Form      Date       Time     CRC\n"
    "============  ========  ========  =========  ======  ====\n";

std::vector<Entry> sampleEntries() {
  Entry deleted{.name = "GONE.TXT", .content = "old", .status = 0xFE};
  Entry nocrc{.name = "NOCRC.DAT", .content = std::string(128, 'n'), .withCrc = false, .recordPad = false};
  return {{.name = "README.TXT", .content = "hello, library\r\n"},
          deleted,
          {.name = "SQ.TQT", .content = std::string("\x76\xFF", 2) + "packed"},
          {.name = "CR.TZT", .content = std::string("\x76\xFE", 2) + "packed"},
          {.name = "LZ.TYT", .content = std::string("\x76\xFD", 2) + "packed"},
          nocrc,
          {.name = "EMPTY", .content = ""}};
}

TEST(LibraryZoom, ListsMembersByteForByte) {
  const std::string bytes = lbrtest::library(sampleEntries());
  for (const std::string name : {"TEST.LBR", "ODD.XYZ"}) {
    const scenario::Result r = zoomInto(name, bytes);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(scenario::visible(listingOf(r.output)),
              scenario::visible("\nDirectory for " + name + "\n" + Head +
                                "README.TXT          16     --      4 Jul 84   1:45p  0b3a\n"
                                "SQ.TQT               8  Squeezed   4 Jul 84   1:45p  5c5d\n"
                                "CR.TZT               8  Crunched   4 Jul 84   1:45p  6a99\n"
                                "LZ.TYT               8   CrLZH     4 Jul 84   1:45p  31d5\n"
                                "NOCRC.DAT          128     --      4 Jul 84   1:45p\n"
                                "EMPTY                0     --      4 Jul 84   1:45p\n"
                                "        ====  ========\nTotal      6       168\n\n"))
        << name;
  }
}

// data squeezed by the project's encoder, stored under name.
std::string squeezed(const std::string& data, std::string_view name) {
  return testsupport::squeezeInMemory(data, testsupport::Feed::Whole, 4096, name).value_or("");
}

using scenario::runWithKeys;

// M of every member into XDIR.
const std::string CopyAll = "ZW*.*\rMXDIR\rZX";

using membertest::CopyCase;
using membertest::outsideDestination;

class LibraryCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(LibraryCopy, WritesEachMemberAsItMust) { membertest::checkCopyCase(GetParam(), "TEST.LBR"); }

const std::string Text = "hello, library\r\n";
const std::string Squeezed = std::string("\x76\xFF", 2) + "packed bytes";

// A library whose member data has one byte changed after its CRC was taken.
std::string damaged(bool withCrc) {
  std::string bytes = lbrtest::library({{.name = "DATA.TXT", .content = Text, .withCrc = withCrc}});
  bytes[128] ^= 0x20;
  return bytes;
}

// What the packed members of the copy cases hold.
const std::string Packed = packedtest::text(5000);

// README.TQT (squeezed), README.TZT (crunched) and README.TXT, which all
// come out as README.TXT.
std::string twinsLibrary() {
  return lbrtest::library({{.name = "README.TQT", .content = squeezed(Text, "README.TXT")},
                           {.name = "README.TZT", .content = pack(Packer::Crunch2, "crunched " + Text, "README.TXT")},
                           {.name = "README.TXT", .content = "plain " + Text}});
}

INSTANTIATE_TEST_SUITE_P(
    Members, LibraryCopy,
    ::testing::Values(
        // A member whose first bytes look packed but whose header names no
        // file is written as it is, its name shown as a decoded one's is.
        CopyCase{"PlainMembersAndUnusableHeadersAsStored",
                 [] {
                   return lbrtest::library({{.name = "README.TXT", .content = Text},
                                            {.name = "SQ.TQT", .content = Squeezed},
                                            {.name = "WHOLE.DAT", .content = "abc", .recordPad = false},
                                            {.name = "EMPTY", .content = ""}});
                 },
                 {"Copying  --> C:SQ      .TQT to XDIR(SQ.TQT)\n"},
                 {"CRC failed", "NOT COPIED"},
                 // Without a pad count the member is its whole sectors.
                 {{"readme.txt", Text},
                  {"sq.tqt", Squeezed},
                  {"whole.dat", "abc" + std::string(125, '\x1A')},
                  {"empty", ""}}},
        CopyCase{"WrongCrcIsReportedAndTheMemberKept",
                 [] { return damaged(true); },
                 {"to XDIR\\DATA.TXT\a CRC failed\n"},
                 {"NOT COPIED"},
                 {{"data.txt", "Hello, library\r\n"}}},
        CopyCase{"CrcOfZeroChecksNothing",
                 [] { return damaged(false); },
                 {"to XDIR\\DATA.TXT\n"},
                 {"CRC failed", "NOT COPIED"},
                 {{"data.txt", "Hello, library\r\n"}}},
        // The later of two names that clean to one 8 + 3 name takes an alias.
        CopyCase{"NamesThatCleanAlikeGetAliases",
                 [] {
                   return lbrtest::library({{.name = "GTR+.COM", .content = "first"},
                                            {.name = "GTR_.COM", .content = "second"},
                                            {.name = "readme.txt", .content = "lower"},
                                            {.name = "README.TXT", .content = "upper"}});
                 },
                 {},
                 {"CRC failed", "NOT COPIED"},
                 {{"gtr_.com", "first"}, {"gtr_~1.com", "second"}, {"readme.txt", "lower"}, {"readme~1.txt", "upper"}}},
        // A decoded name reaches an earlier output when it spells it with
        // case ignored, or is the 8.3 alias its long name is listed under.
        CopyCase{"NamesThatReachEarlierOutputsTakeAliases",
                 [] {
                   return lbrtest::library({{.name = "A.TZT", .content = pack(Packer::Crunch2, "mixed", "Notes.Txt")},
                                            {.name = "B.TZT", .content = pack(Packer::Crunch2, "upper", "notes.TXT")},
                                            {.name = "C.TZT", .content = pack(Packer::Crunch2, "long", "notebooks.txt")},
                                            {.name = "D.TZT", .content = pack(Packer::Crunch2, "alias", "NOTEBO~1.TXT")}});
                 },
                 {"TZT to XDIR(NOTES~1.TXT)\n", "TZT to XDIR(NOTEBO~2.TXT)\n"},
                 {"\a"},
                 {{"Notes.Txt", "mixed"}, {"notes~1.txt", "upper"}, {"notebooks.txt", "long"}, {"notebo~2.txt", "alias"}}},
        // The second member's last sector is missing.
        CopyCase{"MemberPastTheEndIsNotCopied",
                 [] {
                   const std::string bytes = lbrtest::library(
                       {{.name = "FIRST.TXT", .content = Text}, {.name = "LAST.TXT", .content = std::string(300, 'x')}});
                   return bytes.substr(0, bytes.size() - 100);
                 },
                 {"\a\nWarning: Library cut short (100 bytes missing).\n", "File \"XDIR\\LAST.TXT\" NOT COPIED"},
                 {},
                 {{"first.txt", Text}, {"last.txt", std::nullopt}}},
        // The directory's second sector is gone, and every member with it.
        CopyCase{"DirectoryCutShortListsWhatIsThere",
                 [] {
                   std::vector<Entry> entries;
                   for (int i = 1; i <= 5; ++i) entries.push_back({.name = numbered(i), .content = "m"});
                   return lbrtest::library(entries).substr(0, 128);
                 },
                 {"M3.TXT", "\a\nWarning: Library cut short (", "File \"XDIR\\M1.TXT\" NOT COPIED"},
                 {"M4.TXT"},
                 {{"m1.txt", std::nullopt}, {"m3.txt", std::nullopt}}},
        // Three members that all come out as README.TXT: the later ones take
        // aliases, named on their progress lines.
        CopyCase{"DecodedTwinsTakeAliases", [] { return twinsLibrary(); },
                 {"TQT to XDIR(README.TXT)\n", "TZT to XDIR(README~1.TXT)\n",
                  "TXT to XDIR\\README.TXT(README~2.TXT)\n"},
                 {"\a"},
                 {{"readme.txt", Text}, {"readme~1.txt", "crunched " + Text}, {"readme~2.txt", "plain " + Text}}},
        // The packed data's own checksum: the output stays, the warning once.
        CopyCase{"BadPackedChecksumsAreReportedAndKept",
                 [] {
                   std::string crunched = pack(Packer::Crunch2, Packed, "SUM.TXT", false);
                   crunched.back() = static_cast<char>(crunched.back() ^ 0x01);
                   std::string squeezedSum = squeezed(Packed, "SQSUM.TXT");
                   squeezedSum[2] = static_cast<char>(squeezedSum[2] ^ 0x01);
                   return lbrtest::library({{.name = "SUM.TZT", .content = crunched},
                                            {.name = "SQSUM.TQT", .content = squeezedSum}});
                 },
                 {"(SUM.TXT)\a CRC failed\n", "(SQSUM.TXT)\a CRC failed\n"},
                 {"CRC failed\n\a CRC failed", "NOT COPIED"},
                 {{"sum.txt", Packed}, {"sqsum.txt", Packed}}},
        // A pad byte changed after the library's CRC was taken: the member
        // decodes whole, and the library's CRC alone fails.
        CopyCase{"WrongLibraryCrcIsReportedOnce",
                 [] {
                   std::string bytes = lbrtest::library(
                       {{.name = "NOTES.TZT", .content = pack(Packer::CrLzh2, Packed, "NOTES.TXT", false)}});
                   bytes.back() = 'x';
                   return bytes;
                 },
                 {"(NOTES.TXT)\a CRC failed\n"},
                 {"CRC failed\n\a CRC failed", "NOT COPIED"},
                 {{"notes.txt", Packed}}},
        // Members too large for one read of the buffer: their CRC is read
        // again after the decoding, and tells the same.
        CopyCase{"LargeMembersAreCheckedAsSmallOnesAre",
                 [] {
                   std::string bytes = lbrtest::library(
                       {{.name = "BIG1.TZT", .content = pack(Packer::Crunch2, packedtest::text(200000), "BIG1.TXT")},
                        {.name = "BIG2.TZT", .content = pack(Packer::Crunch2, packedtest::text(200000), "BIG2.TXT")}});
                   bytes.back() = 'x';
                   return bytes;
                 },
                 {"(BIG1.TXT)\n", "(BIG2.TXT)\a CRC failed\n"},
                 {"NOT COPIED"},
                 {{"big1.txt", packedtest::text(200000)}, {"big2.txt", packedtest::text(200000)}}},
        // Data that ends before its end code, in a whole library and in one
        // cut short: no output at all.
        CopyCase{"CutPackedMembersLeaveNothing",
                 [] {
                   const std::string whole = pack(Packer::Crunch2, Packed, "CUT.TXT");
                   const std::string bytes = lbrtest::library(
                       {{.name = "CUT.TZT", .content = whole.substr(0, whole.size() / 2)},
                        {.name = "LAST.TYT", .content = pack(Packer::CrLzh1, Packed, "LAST.TXT")}});
                   return bytes.substr(0, bytes.size() - 200);
                 },
                 {"(CUT.TXT)\a\nFile \"XDIR\\CUT.TXT\" NOT COPIED\n",
                  "(LAST.TXT)\a CRC failed\n\a\nFile \"XDIR\\LAST.TXT\" NOT COPIED\n"},
                 {},
                 {{"cut.txt", std::nullopt}, {"last.txt", std::nullopt}}},
        // Names from inside the members: paths, a drive, a device, control
        // bytes and bit 7. Each output lands inside XDIR; a name that is a
        // device leaves the member as it is stored.
        CopyCase{"HostileStoredNamesStayInside",
                 [] {
                   return lbrtest::library(
                       {{.name = "A.TZT", .content = pack(Packer::Crunch2, "a", "NEWS1/87.LTR")},
                        {.name = "B.TQT", .content = squeezed("b", "..\\..\\UP.TXT")},
                        {.name = "C.TQT", .content = squeezed("c", "C:\\AUTOEXEC.BAT")},
                        {.name = "D.TYT", .content = pack(Packer::CrLzh2, "d", "CON.TXT")},
                        {.name = "E.TZT", .content = pack(Packer::Crunch1, "e", "\xC1" "B\x02" "C.T\xD8T")}});
                 },
                 {"(NEWS1_87.LTR)", "(UP.TXT)", "(AUTOEXEC.BAT)", "(D.TYT)", "(AB_C.TXT)"},
                 {"\a"},
                 {{"news1_87.ltr", "a"}, {"up.txt", "b"}, {"autoexec.bat", "c"}, {"con.txt", std::nullopt}, {"ab_c.txt", "e"}}}),
    scenario::CaseName());

// Within one M no output replaces another; a second M replaces the first
// one's outputs (and a file that was there before) and writes the same
// names again, with no further alias.
TEST(LibraryZoom, TwinsKeepTheirAliasesOverASecondM) {
  scenario::Tree tree;
  tree.file("TEST.LBR", twinsLibrary());
  tree.dir("XDIR");
  tree.file("XDIR/readme.txt", "old");
  for (int pass = 1; pass <= 2; ++pass) {
    const scenario::Result r = runWithKeys(tree, CopyAll);
    EXPECT_EQ(r.output.find("\a"), std::string::npos) << pass << "\n" << scenario::visible(r.output);
    EXPECT_EQ(tree.read("XDIR/readme.txt"), Text) << pass;
    EXPECT_EQ(tree.read("XDIR/readme~1.txt"), "crunched " + Text) << pass;
    EXPECT_EQ(tree.read("XDIR/readme~2.txt"), "plain " + Text) << pass;
    EXPECT_FALSE(tree.exists("XDIR/readme~3.txt")) << pass << "\n" << tree.listing();
  }
}

// A text short enough for one screen of V.
const std::string Short = "first line\r\n\tsecond \x90\x90\x90\x90 line\r\n" + std::string(40, '=') + "\r\n";

// One member of each packed form, holding data under the stored name
// NOTES.TXT, and a plain member for comparison.
struct FormCase {
  const char* what;
  const char* member;                           // its name in the library
  std::function<std::string(const std::string&)> make;   // the member's bytes for data
  bool packed = true;
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.what; }

const std::vector<FormCase>& formCases() {
  static const std::vector<FormCase> cases = {
      {"Squeezed", "NOTES.TQT", [](const std::string& d) { return squeezed(d, "NOTES.TXT"); }},
      {"Crunched1", "NOTES.TZT", [](const std::string& d) { return pack(Packer::Crunch1, d, "NOTES.TXT"); }},
      {"Crunched2", "NOTES.TZT", [](const std::string& d) { return pack(Packer::Crunch2Resets, d, "NOTES.TXT"); }},
      {"CrLzh1", "NOTES.TYT", [](const std::string& d) { return pack(Packer::CrLzh1, d, "NOTES.TXT"); }},
      // The stamp and the comment after the name are not part of it.
      {"CrLzh2", "NOTES.TYT",
       [](const std::string& d) {
         return pack(Packer::CrLzh2, d, std::string("NOTES.TXT\x01\x89\x04\x20\x18\x30", 15) + std::string(10, '\xFF'));
       }},
      {"Plain", "NOTES.TXT", [](const std::string& d) { return d; }, false},
  };
  return cases;
}

class LibraryMemberForms : public ::testing::TestWithParam<FormCase> {};

// M and C write the decoded bytes under the stored name; M names it on its
// progress line. A plain member is written as it is, as before.
TEST_P(LibraryMemberForms, CopiesWriteTheDecodedBytes) {
  const FormCase& c = GetParam();
  const std::string data = packedtest::text(30000) + std::string(300, '\x90');
  const std::string member = c.make(data);
  // A plain member is its whole sectors: the 1A bytes it was padded with
  // are its own.
  const std::string expected = c.packed ? data : member + std::string((128 - member.size() % 128) % 128, '\x1A');
  const std::string shown = std::string(c.member).replace(5, 1, std::string(3, ' ') + ".");
  for (const std::string& keys : {CopyAll, std::string("ZCXDIR\rZX"), std::string("ZCXDIR\\TYPED.OUT\rZX")}) {
    scenario::Tree tree;
    tree.file("TEST.LBR", lbrtest::library({{.name = c.member, .content = member, .recordPad = false}}));
    tree.dir("XDIR");
    const std::string before = outsideDestination(tree);
    const scenario::Result r = runWithKeys(tree, keys);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.find("\a"), std::string::npos) << scenario::visible(r.output);
    const bool typed = keys.find("TYPED") != std::string::npos;
    std::string lower = typed ? "typed.out" : c.packed ? "notes.txt" : c.member;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    lower = "XDIR/" + lower;
    ASSERT_TRUE(tree.exists(lower)) << keys << "\n" << tree.listing() << scenario::visible(r.output);
    EXPECT_TRUE(tree.read(lower) == expected) << keys;
    if (keys == CopyAll) {
      const std::string line = c.packed ? "Copying  --> C:" + shown + " to XDIR(NOTES.TXT)\n"
                                        : "Copying  --> C:" + shown + " to XDIR\\" + c.member + "\n";
      EXPECT_NE(r.output.find(line), std::string::npos) << line << scenario::visible(r.output);
    }
    EXPECT_EQ(outsideDestination(tree), before);
  }
}

// V announces the stored name as for a packed file and shows the decoded
// text; P prints it whole.
TEST_P(LibraryMemberForms, ViewAndPrintShowTheDecodedText) {
  const FormCase& c = GetParam();
  scenario::Tree tree;
  tree.file("TEST.LBR", lbrtest::library({{.name = c.member, .content = c.make(Short)}}));
  const scenario::Result viewed = runWithKeys(tree, "ZVZX");
  const std::string shownText = "first line\r\n        second \x10\x10\x10\x10 line\r\n" + std::string(40, '=') + "\r\n";
  const std::string announced = c.packed ? "Original filename (NOTES.TXT)\n" : "";
  EXPECT_NE(viewed.output.find(" : V\n" + announced + "Press ^S to pause, ^X to abort, L for line, any key to go to "
                               "next screen\n" + shownText),
            std::string::npos)
      << scenario::visible(viewed.output);
  const scenario::Result printed = runWithKeys(tree, "ZPZX");
  EXPECT_EQ(scenario::visible(printed.printer), scenario::visible(shownText));
  EXPECT_EQ(printed.output.find("Original filename"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Forms, LibraryMemberForms, ::testing::ValuesIn(formCases()), scenario::CaseName());

// The last member, not listed, is cut off: the file is still short of it.
TEST(LibraryZoom, ListsTheFirst128MembersAndWarns) {
  std::vector<Entry> entries;
  for (int i = 0; i < 130; ++i) entries.push_back({.name = numbered(i), .content = "m"});
  const std::string bytes = lbrtest::library(entries);
  const scenario::Result r = zoomInto("BIG.LBR", bytes.substr(0, bytes.size() - 128));
  const std::string listing = listingOf(r.output);
  EXPECT_NE(listing.find("\nM127.TXT  "), std::string::npos);
  EXPECT_EQ(listing.find("\nM128.TXT  "), std::string::npos);
  EXPECT_NE(listing.find("\nTotal    128       128\n"), std::string::npos) << scenario::visible(listing);
  EXPECT_NE(r.output.find("\nTotal    128       128\n\n\a\nWarning: Library cut short (128 bytes missing).\n"
                          "\a\nWarning: Too many members in archive (128 shown of 130).\n"),
            std::string::npos)
      << scenario::visible(r.output);
}

// The real libraries: their listings, and each member written as another
// unpacker writes it, decoded (its size and hash as the tree's listing shows
// them, checked against the files that unar extracts).
struct WildMember {
  const char* name;          // as written into XDIR
  const char* sizeAndHash;
};

TEST(LibraryZoom, RealLibrariesListAndUnpackEveryMember) {
  const std::vector<std::tuple<const char*, std::string, std::vector<WildMember>>> libraries = {
      {"AUTOKMD.LBR",
       "APPEND.CZM         768  Crunched                     5031\n"
       "AUTOKMD.CZM      15616  Crunched                     cca8\n"
       "AUTOKMD.DZC       1280  Crunched                     1c41\n"
       "AUTOKMD.FZR        256  Crunched                     49b7\n"
       "CLS.DZT            128  Crunched                     50a8\n"
       "        ====  ========\nTotal      5     18048\n\n",
       {{"append.com", "896 c4fdc0b3fda7c676"}, {"autokmd.com", "16384 7486d14df80f8d95"}, {"autokmd.doc", "1792 2cbf27b6cbc4f26e"}, {"autokmd.for", "256 c2c6822d21e550b8"},
        {"cls.dat", "128 ea406ff2005ce879"}}},
      {"KMDRSX.LBR",
       "KMDRSX.DQC        1408  Squeezed                     4741\n"
       "KMDRSX.MQC        2944  Squeezed                     5423\n"
       "        ====  ========\nTotal      2      4352\n\n",
       {{"kmdrsx.doc", "1664 4978dd7fd28fdb7f"}, {"kmdrsx.mac", "4096 f161c1e3e56e8917"}}},
  };
  for (const auto& [name, lines, members] : libraries) {
    const std::optional<codectest::Bytes> file = codectest::wildFile(name);
    if (!file) {
      GTEST_SKIP() << "../shared/fixtures/wild is absent";
    }
    scenario::Tree tree;
    tree.file(name, std::string(file->begin(), file->end()));
    tree.dir("XDIR");
    scenario::Run run;
    run.keys = "ZW*.*\rMXDIR\rZX";
    const scenario::Result r = scenario::run(tree, run);
    EXPECT_EQ(scenario::visible(listingOf(r.output)),
              scenario::visible(std::string("\nDirectory for ") + name + "\n" + Head + lines));
    EXPECT_EQ(r.output.find("\a"), std::string::npos) << name << "\n" << scenario::visible(r.output);
    const std::string listing = tree.listing();
    for (const WildMember& member : members) {
      EXPECT_NE(listing.find(std::string(member.sizeAndHash) + " XDIR/" + member.name + "\n"), std::string::npos)
          << member.name << "\n" << listing;
    }
  }
}

}  // namespace
