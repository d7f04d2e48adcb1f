// Z on a ZIP archive: the listing byte for byte, every method extracted
// with its CRC-32 checked (M, C and V), names that must not lead anywhere,
// damaged archives, the walk by local headers, encrypted members and
// methods not built, self-extracting programs, the 128-member limit, and
// the real archives (skipped when ../shared is absent).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "codecs/codec_drive.h"
#include "support/listing_text.h"
#include "support/member_copy.h"
#include "support/little_endian.h"
#include "support/scenario.h"
#include "support/zip_builder.h"

namespace {

using ziptest::Member;

using membertest::noisy;
using membertest::numbered;
using membertest::sampleText;
using membertest::zoomInto;

const std::string Head =
    "Name            Length   Stowage    SF  Size now  Date       Time     CRC\n"
    "============  ========  ========  ====  ========  =========  ======  ========\n";
const std::string HelpLine = "Press ^S to pause, ^X to abort, L for line, any key to go to next screen\n";

std::vector<Member> everyMethod() {
  const std::string text = sampleText(200);
  return {{.name = "STORED.TXT", .content = "stored bytes\r\n"},
          {.name = "SHRUNK.TXT", .content = text, .method = ziptest::Shrunk},
          {.name = "IMPL4K.TXT", .content = text, .method = ziptest::Imploded},
          {.name = "IMPL8K.TXT", .content = text, .method = ziptest::Imploded,
           .flags = ziptest::BigWindow | ziptest::LiteralTable},
          {.name = "DEFLATED.TXT", .content = text, .method = ziptest::Deflated},
          {.name = "EMPTY.DAT", .content = ""}};
}

// The same lines, cross-checked with an independent lister by hand.
const std::string EveryMethodLines =
    "STORED.TXT          14     --       0%        14   4 Jul 84   1:45p  3d259d6b\n"
    "SHRUNK.TXT        8845   Shrunk    88%      1129   4 Jul 84   1:45p  38b62f4c\n"
    "IMPL4K.TXT        8845  Imploded   98%       184   4 Jul 84   1:45p  38b62f4c\n"
    "IMPL8K.TXT        8845  Imploded   98%       206   4 Jul 84   1:45p  38b62f4c\n"
    "DEFLATED.TXT      8845  Deflated   99%       142   4 Jul 84   1:45p  38b62f4c\n"
    "EMPTY.DAT            0     --     100%         0   4 Jul 84   1:45p  00000000\n";

TEST(ZipZoom, ListsEveryMethodByteForByte) {
  // By its extension, and by its first bytes under any other name.
  for (const std::string name : {"TEST.ZIP", "ODD.XYZ"}) {
    const scenario::Result r = zoomInto(name, ziptest::archive(everyMethod()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(scenario::visible(listingOf(r.output)),
              scenario::visible("\nDirectory for " + name + "\n" + Head + EveryMethodLines +
                                "        ====  ========            ====  ========\n"
                                "Total      6     35394             96%      1675  \n\n"))
        << name;
  }
}

// No members: an archive of the end record alone lists its empty table; a
// file named .ZIP that holds no ZIP says so first. Either way the zoom is
// left at once.
TEST(ZipZoom, ArchivesWithoutMembers) {
  const std::string empty = Head + "        ====  ========            ====  ========\n"
                                   "Total      0         0            100%         0  \n\n";
  for (const auto& [bytes, said] : {std::pair<std::string, std::string>{ziptest::archive({}), ""},
                                    {"not an archive at all", "\a\nFile is not an archive.\n"}}) {
    const scenario::Result r = zoomInto("EMPTY.ZIP", bytes, "ZX");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(scenario::visible(listingOf(r.output)), scenario::visible("\nDirectory for EMPTY.ZIP\n" + said + empty));
  }
}

// Paths are listed whole and safe for the screen; directory entries are no
// members; encrypted members are marked, unknown methods named so; the
// archive's comment follows the totals.
TEST(ZipZoom, ListsPathsMarksAndComment) {
  const std::vector<Member> members = {
      {.name = "DOCS/"},
      {.name = "DOCS/A LONG NAME.TEXT", .content = "long\r\n"},
      {.name = "BEL\x07.TXT", .content = "x"},
      {.name = "SECRET.TXT", .content = "hidden", .flags = ziptest::Encrypted, .packed = std::string(18, 'e')},
      {.name = "TOKEN.DAT", .content = "abc", .method = 7, .packed = "???"},
      {.name = "NEWER.DAT", .content = "abc", .method = 99, .packed = "??????"}};
  const scenario::Result r =
      zoomInto("TEST.ZIP", ziptest::archive(members, {.comment = "Call our board\r\nat night\x1A"}), "ZZX");
  EXPECT_EQ(scenario::visible(listingOf(r.output)),
            scenario::visible("\nDirectory for TEST.ZIP\n" + Head +
                              "DOCS/A LONG NAME.TEXT         6     --       0%         6   4 Jul 84   1:45p  168c44d8\n"
                              "BEL^G.TXT            1     --       0%         1   4 Jul 84   1:45p  8cdc1683\n"
                              "SECRET.TXT           6     --     -200%        18   4 Jul 84   1:45p  885de9bd  encrypted\n"
                              "TOKEN.DAT            3  Unknown!    0%         3   4 Jul 84   1:45p  352441c2\n"
                              "NEWER.DAT            3  Unknown!  -100%         6   4 Jul 84   1:45p  352441c2\n"
                              "        ====  ========            ====  ========\n"
                              "Total      5        19            -78%        34  \n\n"));
  EXPECT_NE(r.output.find("  \n\nCall our board\nat night\n"), std::string::npos) << scenario::visible(r.output);
}

using membertest::CopyCase;

class ZipCopy : public ::testing::TestWithParam<CopyCase> {};

TEST_P(ZipCopy, WritesEachMemberAsItMust) { membertest::checkCopyCase(GetParam(), "TEST.ZIP"); }

const std::string Text = sampleText(200);
const std::string Literals = sampleText(8).substr(0, 300);
std::string reducedText() { return Literals + Literals.substr(300 - 264, 8) + "!"; }
const std::string Big = noisy(300 * 1024);

// An archive with its bytes changed by hand after it was built.
std::string patched(const std::vector<Member>& members, const std::function<void(ziptest::Built&)>& change,
                    const ziptest::Options& options = {}) {
  ziptest::Built built = ziptest::build(members, options);
  change(built);
  return built.bytes;
}

const std::vector<Member> threeMembers = {{.name = "FIRST.TXT", .content = "first\r\n"},
                                          {.name = "SECOND.TXT", .content = Text, .method = ziptest::Shrunk},
                                          {.name = "THIRD.TXT", .content = Text, .method = ziptest::Deflated}};

const std::string Lost = "\a\nWarning: Archive directory missing or damaged; members found by their own headers.\n";

INSTANTIATE_TEST_SUITE_P(
    Members, ZipCopy,
    ::testing::Values(
        CopyCase{"EveryMethodWithItsCrc",
                 [] {
                   std::vector<Member> members = everyMethod();
                   // Reduced with factor 4, by hand: empty follower sets
                   // (256 x 6 bits), so every byte is 8 plain bits; then
                   // 90 15 07 copies 5 + 3 bytes from 1 x 256 + 7 + 1 back
                   // (another factor reads other lengths and distances).
                   members.push_back({.name = "REDUCED.TXT", .content = reducedText(), .method = 5,
                                      .packed = std::string(192, '\0') + Literals + "\x90\x15\x07!"});
                   // Many blocks of output, and a shrink table cleared when full.
                   members.push_back({.name = "BIGSHR.DAT", .content = Big, .method = ziptest::Shrunk});
                   members.push_back({.name = "BIGIMP.DAT", .content = Big, .method = ziptest::Imploded,
                                      .flags = ziptest::BigWindow | ziptest::LiteralTable});
                   members.push_back({.name = "BIGDEF.DAT", .content = Big, .method = ziptest::Deflated});
                   return ziptest::archive(members);
                 },
                 {"Copying  --> C:IMPL8K  .TXT to XDIR\\IMPL8K.TXT"},
                 {"CRC failed", "NOT COPIED", "Warning"},
                 {{"stored.txt", "stored bytes\r\n"},
                  {"reduced.txt", reducedText()},
                  {"shrunk.txt", Text},
                  {"impl4k.txt", Text},
                  {"impl8k.txt", Text},
                  {"deflated.txt", Text},
                  {"empty.dat", ""},
                  {"bigshr.dat", Big},
                  {"bigimp.dat", Big},
                  {"bigdef.dat", Big}}},
        // Paths, drives, devices, control bytes and long names: each lands
        // in XDIR under the last part of its path, cleaned into 8 + 3.
        CopyCase{"NamesStayInsideTheDestination",
                 [] {
                   return ziptest::archive({{.name = "../../EVIL.TXT", .content = "up"},
                                            {.name = "/ETC/PASSWD", .content = "absolute"},
                                            {.name = "C:\\AUTOEXEC.BAT", .content = "drive"},
                                            {.name = "DEV/CON", .content = "device"},
                                            {.name = "NUL.TXT", .content = "device too"},
                                            {.name = "BEL\x07\x1B.TXT", .content = "control"},
                                            {.name = "..", .content = "dots"},
                                            {.name = "DOCS/", .content = ""},
                                            {.name = "a long name.text", .content = "long"},
                                            {.name = "SUB/EVIL.TXT", .content = "again"}});
                 },
                 {},
                 {"CRC failed", "NOT COPIED"},
                 {{"evil.txt", "up"},
                  {"passwd", "absolute"},
                  {"autoexec.bat", "drive"},
                  {"con_", "device"},
                  {"nul_.txt", "device too"},
                  {"bel__.txt", "control"},
                  {"_._", "dots"},
                  {"a_long_n.tex", "long"},
                  {"evil~1.txt", "again"},
                  {"docs", std::nullopt}}},
        CopyCase{"WrongCrcIsReportedAndTheMemberKept",
                 [] {
                   return ziptest::archive({{.name = "DATA.TXT", .content = Text, .method = ziptest::Deflated,
                                             .crc = 0x12345678},
                                            {.name = "NEXT.TXT", .content = "next"}});
                 },
                 {"to XDIR\\DATA.TXT\a CRC failed\n"},
                 {"NOT COPIED"},
                 {{"data.txt", Text}, {"next.txt", "next"}}},
        // Damaged packed data: the member is said to fail and is not
        // written; the next one is.
        CopyCase{"DamagedDataIsNotWritten",
                 [] {
                   return patched({{.name = "SHRUNK.TXT", .content = Text, .method = ziptest::Shrunk},
                                   {.name = "NEXT.TXT", .content = "next"}},
                                  [](ziptest::Built& b) {
                                    for (std::size_t i = 60; i < 90; ++i) b.bytes[b.localAt[0] + i] = '\xFF';
                                  });
                 },
                 {"CRC failed", "File \"XDIR\\SHRUNK.TXT\" NOT COPIED"},
                 {},
                 {{"shrunk.txt", std::nullopt}, {"next.txt", "next"}}},
        // Cut inside the third member's data: the directory is gone, the
        // local headers tell the first two whole and the third short.
        CopyCase{"TruncatedArchive",
                 [] {
                   ziptest::Built b = ziptest::build(threeMembers);
                   return b.bytes.substr(0, b.localAt[2] + 60);
                 },
                 {Lost, "\a\nWarning: Archive cut short (", "File \"XDIR\\THIRD.TXT\" NOT COPIED"},
                 {},
                 {{"first.txt", "first\r\n"}, {"second.txt", Text}, {"third.txt", std::nullopt}}},
        // The end record sends the directory past the file's end.
        CopyCase{"DirectoryPastTheEnd",
                 [] {
                   return patched(threeMembers, [](ziptest::Built& b) {
                     support::setLong(b.bytes, b.endAt + 12, 0x7FFFFFF0);
                     support::setLong(b.bytes, b.endAt + 16, 0x7FFFFFF0);
                   });
                 },
                 {Lost},
                 {"CRC failed", "NOT COPIED"},
                 {{"first.txt", "first\r\n"}, {"second.txt", Text}, {"third.txt", Text}}},
        // A central header claims a packed size far beyond the file: said,
        // and the member's bytes, which are all there, still serve.
        CopyCase{"HugeClaimedSize",
                 [] {
                   return patched(threeMembers,
                                  [](ziptest::Built& b) { support::setLong(b.bytes, b.directoryAt + 20, 0xFFFFFF00u); });
                 },
                 {"\a\nWarning: Archive cut short (4294965495 bytes missing).\n"},
                 {"CRC failed", "NOT COPIED"},
                 {{"first.txt", "first\r\n"}, {"second.txt", Text}, {"third.txt", Text}}},
        // A length far beyond what the data holds decodes short of it.
        CopyCase{"HugeClaimedLength",
                 [] {
                   return patched(threeMembers,
                                  [](ziptest::Built& b) { support::setLong(b.bytes, b.directoryAt + 2 * 46 + 9 + 10 + 24, 0x7FFFFFF0u); });
                 },
                 {"File \"XDIR\\THIRD.TXT\" NOT COPIED"},
                 {},
                 {{"first.txt", "first\r\n"}, {"second.txt", Text}, {"third.txt", std::nullopt}}},
        // Without a directory the local headers serve; a member whose
        // sizes follow its data ends the walk before it.
        CopyCase{"LocalHeadersWhenNoDirectory",
                 [] { return ziptest::archive(threeMembers, {.centralDirectory = false}); },
                 {Lost},
                 {"CRC failed", "NOT COPIED"},
                 {{"first.txt", "first\r\n"}, {"second.txt", Text}, {"third.txt", Text}}},
        CopyCase{"DataDescriptorEndsTheLocalWalk",
                 [] {
                   std::vector<Member> members = threeMembers;
                   members[1].flags = ziptest::Descriptor;
                   return ziptest::archive(members, {.centralDirectory = false});
                 },
                 {Lost, "\a\nWarning: Sizes of SECOND.TXT kept after its data; no members shown from it on.\n"},
                 {"CRC failed", "NOT COPIED"},
                 {{"first.txt", "first\r\n"}, {"second.txt", std::nullopt}, {"third.txt", std::nullopt}}},
        // The directory has the sizes that the local header lacks.
        CopyCase{"DataDescriptorWithDirectory",
                 [] {
                   std::vector<Member> members = threeMembers;
                   members[1].flags = ziptest::Descriptor;
                   members[2].flags = ziptest::Descriptor;
                   return ziptest::archive(members);
                 },
                 {},
                 {"CRC failed", "NOT COPIED", "Warning"},
                 {{"first.txt", "first\r\n"}, {"second.txt", Text}, {"third.txt", Text}}},
        CopyCase{"EncryptedAndUnknownMembersAreRefused",
                 [] {
                   return ziptest::archive({{.name = "SECRET.TXT", .content = "hidden", .flags = ziptest::Encrypted,
                                             .packed = std::string(18, 'e')},
                                            {.name = "NEWER.DAT", .content = "abc", .method = 99, .packed = "xyz"},
                                            {.name = "PLAIN.TXT", .content = "plain"}});
                 },
                 {"to XDIR\\SECRET.TXT\a\nMember is encrypted: can't extract it without its password.\n",
                  "to XDIR\\NEWER.DAT\a\nSorry, I don't know how to deal with this version (99)\n",
                  "File \"XDIR\\SECRET.TXT\" NOT COPIED", "File \"XDIR\\NEWER.DAT\" NOT COPIED"},
                 {"CRC failed"},
                 {{"secret.txt", std::nullopt}, {"newer.dat", std::nullopt}, {"plain.txt", "plain"}}},
        // Self-extracting programs: offsets from the program's start, as
        // the maker's own tool records them, or from the archive's.
        CopyCase{"SelfExtractingProgram",
                 [] {
                   return ziptest::archive(threeMembers, {.prefix = "MZ" + std::string(2932, '\x90')});
                 },
                 {"\nDirectory for GO.EXE\n"},
                 {"CRC failed", "NOT COPIED", "Warning"},
                 {{"first.txt", "first\r\n"}, {"second.txt", Text}, {"third.txt", Text}},
                 "GO.EXE"},
        CopyCase{"PrefixedArchiveWithShiftedOffsets",
                 [] {
                   return ziptest::archive(threeMembers, {.prefix = std::string(1000, '\xE9'), .offsetsInFile = false});
                 },
                 {"\nDirectory for GO.COM\n"},
                 {"CRC failed", "NOT COPIED", "Warning"},
                 {{"first.txt", "first\r\n"}, {"second.txt", Text}, {"third.txt", Text}},
                 "GO.COM"}),
    scenario::CaseName());

// C of one member, V and P of each: C writes it and checks its CRC; the
// viewer shows every method's text, and refuses the encrypted member.
TEST(ZipZoom, CopyViewAndPrintMembers) {
  const std::string text = sampleText(12);
  const std::vector<Member> members = {
      {.name = "SHRUNK.TXT", .content = text, .method = ziptest::Shrunk},
      {.name = "IMPL4K.TXT", .content = text, .method = ziptest::Imploded},
      {.name = "IMPL8K.TXT", .content = text, .method = ziptest::Imploded,
       .flags = ziptest::BigWindow | ziptest::LiteralTable},
      {.name = "DEFLATED.TXT", .content = text, .method = ziptest::Deflated},
      {.name = "STORED.TXT", .content = text},
      {.name = "SECRET.TXT", .content = text, .flags = ziptest::Encrypted, .packed = std::string(text.size() + 12, 'e')}};
  scenario::Tree tree;
  tree.file("TEST.ZIP", ziptest::archive(members));
  tree.dir("XDIR");
  scenario::Run run;
  run.keys = "Z   CXDIR\r";   // the fourth member
  for (std::size_t i = 0; i < members.size(); ++i) run.keys += "V\r";
  run.keys += "PZX";
  const scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(r.status, 0);
  ASSERT_TRUE(tree.exists("XDIR/deflated.txt"));
  EXPECT_TRUE(tree.read("XDIR/deflated.txt") == text);
  EXPECT_EQ(r.output.find("CRC failed"), std::string::npos);
  // After C the fourth member is current: V runs from it round the list.
  std::size_t from = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[(i + 3) % members.size()];
    SCOPED_TRACE(m.name);
    if (m.flags & ziptest::Encrypted) {
      from = r.output.find("\a\nMember is encrypted: can't extract it without its password.\n", from);
      ASSERT_NE(from, std::string::npos);
      continue;
    }
    const std::size_t help = r.output.find(HelpLine, from);
    ASSERT_NE(help, std::string::npos);
    const std::size_t start = help + HelpLine.size();
    EXPECT_EQ(scenario::visible(r.output.substr(start, text.size())), scenario::visible(text));
    from = start;
  }
  // The last Enter wraps to the first member, which P prints.
  EXPECT_EQ(r.printer, text);
}

// The encrypted member prints nothing either.
TEST(ZipZoom, EncryptedMemberIsNotPrinted) {
  const scenario::Result r = zoomInto(
      "TEST.ZIP",
      ziptest::archive({{.name = "SECRET.TXT", .content = "text", .flags = ziptest::Encrypted, .packed = std::string(16, 'e')}}),
      "ZPZX");
  EXPECT_NE(r.output.find("\a\nMember is encrypted: can't extract it without its password.\n"), std::string::npos);
  EXPECT_EQ(r.printer, "");
}

// A program without an archive inside is no archive: Z does nothing.
TEST(ZipZoom, ProgramWithoutArchiveIsNotZoomed) {
  const scenario::Result r = zoomInto("GO.EXE", "MZ" + std::string(5000, '\0') + "PK\x05\x06", "ZX");
  EXPECT_EQ(r.output.find("Directory for"), std::string::npos) << scenario::visible(r.output);
}

TEST(ZipZoom, ListsTheFirst128MembersAndWarns) {
  std::vector<Member> members;
  for (int i = 0; i < 130; ++i) members.push_back({.name = numbered(i), .content = "m"});
  const scenario::Result r = zoomInto("BIG.ZIP", ziptest::archive(members), "ZJ128\rZX");
  const std::string listing = listingOf(r.output);
  EXPECT_NE(listing.find("\nM127.TXT  "), std::string::npos);
  EXPECT_EQ(listing.find("\nM128.TXT  "), std::string::npos);
  EXPECT_NE(r.output.find("\nTotal    128       128              0%       128  \n\n"
                          "\a\nWarning: Too many members in archive (128 shown of 130).\n"),
            std::string::npos)
      << scenario::visible(r.output);
}

// The real archives: their listings, and every member written with its
// CRC-32 right (a CRC that fails is said), each file of its listed length.
TEST(ZipZoom, RealArchivesListAndExtractEveryMember) {
  const std::vector<std::tuple<const char*, std::string, std::vector<membertest::WildMember>>> archives = {
      {"GREENS.ZIP",
       "GREENSL.SNG      25197  Imploded   78%      5768  14 Dec 89   3:11p  aaab656f\n"
       "GREENS.DOC         373  Imploded   28%       272  18 Dec 89   5:02p  49bced57\n"
       "GREENSL.MID      18096  Imploded   68%      5891  18 Dec 89   5:04p  1a8958e7\n"
       "        ====  ========            ====  ========\nTotal      3     43666             73%     11931  \n\n",
       {{"greensl.sng", 25197}, {"greens.doc", 373}, {"greensl.mid", 18096}}},
      {"ZLL104.ZIP",
       "LIBRARY.DOC       6390   Shrunk    50%      3211  26 Jun 89  11:28p  9c2f6dad\n"
       "VOLUME.DOC        1188   Shrunk    40%       720  26 Jun 89   7:47p  824ecee4\n"
       "SHIPS.COM         2888   Shrunk    54%      1357   9 Nov 88   2:54a  15a95556\n"
       "SHIPS.DOC          910   Shrunk    32%       625   9 Nov 88   2:42a  b649fcc6\n"
       "        ====  ========            ====  ========\nTotal      4     11376             49%      5913  \n\n",
       {{"library.doc", 6390}, {"volume.doc", 1188}, {"ships.com", 2888}, {"ships.doc", 910}}},
      {"CPMREAD.ZIP",
       "CPMDEFLT.EXE     11520  Deflated   39%      7118   8 Jul 88  10:06p  0592a88a\n"
       "CPMREAD.DOC      15007  Deflated   60%      6089   8 Jul 88  10:34p  b2545ca6\n"
       "CPMREAD.EXE      19776  Deflated   40%     11958   8 Jul 88  10:10p  478be806\n"
       "DDUMP.COM         2321  Deflated   56%      1023   5 Jul 88  10:49p  adeb0ebb\n"
       "DESC.SDI            50     --       0%        50   6 Mar 93   7:39a  b8c88b3f\n"
       "        ====  ========            ====  ========\nTotal      5     48674             47%     26238  \n\n",
       {{"cpmdeflt.exe", 11520}, {"cpmread.doc", 15007}, {"cpmread.exe", 19776}, {"ddump.com", 2321}, {"desc.sdi", 50}}},
  };
  for (const auto& [name, lines, members] : archives)
    if (!membertest::checkWildArchive(name, Head, lines, members)) GTEST_SKIP() << "../shared/fixtures/wild is absent";
}

}  // namespace
