// Z on an LBR library: the listing byte for byte, deleted entries passed
// over, names kept distinct, members written as they are with their CRC
// checked, libraries cut short, and the real libraries (skipped when
// ../shared is absent).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "codecs/codec_drive.h"
#include "support/lbr_builder.h"
#include "support/listing_text.h"
#include "support/member_copy.h"
#include "support/scenario.h"

namespace {

using lbrtest::Entry;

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

using membertest::CopyCase;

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

INSTANTIATE_TEST_SUITE_P(
    Members, LibraryCopy,
    ::testing::Values(
        CopyCase{"PlainAndPackedMembersAsStored",
                 [] {
                   return lbrtest::library({{.name = "README.TXT", .content = Text},
                                            {.name = "SQ.TQT", .content = Squeezed},
                                            {.name = "WHOLE.DAT", .content = "abc", .recordPad = false},
                                            {.name = "EMPTY", .content = ""}});
                 },
                 {"Copying  --> C:SQ      .TQT to XDIR\\SQ.TQT"},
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
                 {{"m1.txt", std::nullopt}, {"m3.txt", std::nullopt}}}),
    scenario::CaseName());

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

// The real libraries: each member's first sector and length, read off their
// directories by hand, and the listing's lines.
struct WildMember {
  const char* name;   // as written into XDIR
  std::size_t sector;
  std::size_t length;
};

TEST(LibraryZoom, RealLibrariesListAndExtractEveryMember) {
  const std::vector<std::tuple<const char*, std::string, std::vector<WildMember>>> libraries = {
      {"AUTOKMD.LBR",
       "APPEND.CZM         768  Crunched                     5031\n"
       "AUTOKMD.CZM      15616  Crunched                     cca8\n"
       "AUTOKMD.DZC       1280  Crunched                     1c41\n"
       "AUTOKMD.FZR        256  Crunched                     49b7\n"
       "CLS.DZT            128  Crunched                     50a8\n"
       "        ====  ========\nTotal      5     18048\n\n",
       {{"append.czm", 2, 768}, {"autokmd.czm", 8, 15616}, {"autokmd.dzc", 130, 1280}, {"autokmd.fzr", 140, 256},
        {"cls.dzt", 142, 128}}},
      {"KMDRSX.LBR",
       "KMDRSX.DQC        1408  Squeezed                     4741\n"
       "KMDRSX.MQC        2944  Squeezed                     5423\n"
       "        ====  ========\nTotal      2      4352\n\n",
       {{"kmdrsx.dqc", 1, 1408}, {"kmdrsx.mqc", 12, 2944}}},
  };
  for (const auto& [name, lines, members] : libraries) {
    const std::optional<codectest::Bytes> file = codectest::wildFile(name);
    if (!file) {
      GTEST_SKIP() << "../shared/fixtures/wild is absent";
    }
    const std::string bytes(file->begin(), file->end());
    scenario::Tree tree;
    tree.file(name, bytes);
    tree.dir("XDIR");
    scenario::Run run;
    run.keys = "ZW*.*\rMXDIR\rZX";
    const scenario::Result r = scenario::run(tree, run);
    EXPECT_EQ(scenario::visible(listingOf(r.output)),
              scenario::visible(std::string("\nDirectory for ") + name + "\n" + Head + lines));
    EXPECT_EQ(r.output.find("CRC failed"), std::string::npos) << name;
    for (const WildMember& member : members) {
      ASSERT_TRUE(tree.exists(std::string("XDIR/") + member.name)) << member.name;
      EXPECT_TRUE(tree.read(std::string("XDIR/") + member.name) == bytes.substr(member.sector * 128, member.length))
          << member.name;
    }
  }
}

}  // namespace
