// Archives as real collections hold them: other extensions and names,
// members whose names clash once made DOS names, PAK's methods 10 and 11,
// and the real files of other archivers (skipped when ../shared is absent).
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "codecs/codec_drive.h"
#include "codecs/crushed_encoder.h"
#include "codecs/distilled_encoder.h"
#include "support/arc_builder.h"
#include "support/scenario.h"

namespace {

using arctest::Member;

using scenario::runWithKeys;

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

Member encodedMember(const char* name, int method, const std::string& content) {
  const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(content.data()), content.size());
  const std::vector<unsigned char> packed = method == 10 ? codecs::crushBytes(bytes) : codecs::distilBytes(bytes);
  Member member;
  member.name = name;
  member.method = method;
  member.packed.assign(packed.begin(), packed.end());
  member.length = static_cast<std::uint32_t>(content.size());
  member.crc = arctest::crc16Bitwise(content);
  return member;
}

// Z zooms into ARC, ARK and PAK files, and into a file of any other name
// that starts with a plausible header; not into other files.
TEST(WildArcArchives, ZoomOpensEveryNameThatHoldsAnArchive) {
  const std::string bytes = arctest::archive({arctest::packedMember("A.TXT", 2, "hello")});
  std::string implausible = bytes;
  implausible[1] = 12;   // a method above the highest
  scenario::Tree tree;
  tree.file("A.ARK", bytes);
  tree.file("B.PAK", bytes);
  tree.file("C.DAT", bytes);
  tree.file("D.TXT", "just text, no archive");
  tree.file("E.BIN", implausible);
  const scenario::Result r = runWithKeys(tree, "ZZ ZZ ZZ Z Z X");
  EXPECT_EQ(r.status, 0);
  for (const char* name : {"A.ARK", "B.PAK", "C.DAT"})
    EXPECT_EQ(count(r.output, std::string("\nDirectory for ") + name + "\n"), 1u) << name;
  EXPECT_EQ(count(r.output, "\nDirectory for "), 3u) << scenario::visible(r.output);
}

// Names that clean to one 8 + 3 name stay distinct: the later member takes
// a ~N alias, and M writes every member to a file of its own.
TEST(WildArcArchives, MassCopyKeepsMembersWhoseNamesClashApart) {
  const std::vector<std::pair<const char*, const char*>> members = {
      {"GTR+.COM", "gtr_.com"},       {"GTR+.DOC", "gtr_.doc"},   {"GTR+RSX.Z80", "gtr_rsx.z80"},
      {"B0:SHP35.SHP", "b0_shp35.shp"}, {"SHP35.SHP", "shp35.shp"}, {"SHP35.SH\xD0", "shp35~1.shp"},
      {"shp35.shp", "shp35~2.shp"},   {"J/K/L.DAT", "j_k_l.dat"},  {"CPM+.SYS", "cpm_.sys"},
  };
  std::vector<Member> packed;
  for (std::size_t i = 0; i < members.size(); ++i)
    packed.push_back(arctest::packedMember(members[i].first, 2, "member " + std::to_string(i)));
  scenario::Tree tree;
  tree.file("TEST.ARC", arctest::archive(packed));
  tree.dir("XDIR");
  const scenario::Result r = runWithKeys(tree, "ZW*.*\rMXDIR\rZX");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("CRC failed"), std::string::npos) << scenario::visible(r.output);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::string path = std::string("XDIR/") + members[i].second;
    ASSERT_TRUE(tree.exists(path)) << members[i].first;
    EXPECT_EQ(tree.read(path), "member " + std::to_string(i)) << members[i].first;
  }
}

// Methods 10 and 11 from the project's own encoders: listed, extracted
// with their CRC checked, and viewed.
TEST(WildArcArchives, CrushedAndDistilledMembersExtractAndView) {
  const std::string text = arctest::textSample(30000);
  const std::string runs = std::string(5000, 'r') + arctest::randomBytes(3000, 7) + std::string(700, '\x90');
  scenario::Tree tree;
  tree.file("TEST.PAK", arctest::archive({encodedMember("TEXT.CRU", 10, text), encodedMember("RUNS.CRU", 10, runs),
                                          encodedMember("TEXT.DIS", 11, text), encodedMember("RUNS.DIS", 11, runs)}));
  tree.dir("XDIR");
  const scenario::Result r = runWithKeys(tree, "ZW*.*\rMXDIR\rVZX");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("CRC failed"), std::string::npos) << scenario::visible(r.output);
  EXPECT_EQ(count(r.output, "  Crushed   "), 2u);
  EXPECT_EQ(count(r.output, "  Distilled  "), 2u);
  for (const char* name : {"text.cru", "text.dis"}) EXPECT_TRUE(tree.read(std::string("XDIR/") + name) == text) << name;
  for (const char* name : {"runs.cru", "runs.dis"}) EXPECT_TRUE(tree.read(std::string("XDIR/") + name) == runs) << name;
  EXPECT_NE(r.output.find(text.substr(0, 40)), std::string::npos) << "V shows the member's text";
}

// The real PAK files hold one text under methods 8 to 11, with records
// after the end marker; the ARK of CP/M is padded after its end.
TEST(WildArcArchives, RealPakAndArkFilesExtractWhole) {
  struct Case {
    const char* file;
    const char* total;   // the listing's count
    const char* member;  // one member extracted
  };
  const Case cases[] = {{"license.pak", "Total      1", "license"},
                        {"license_crushed.pak", "Total      1", "license"},
                        {"license_crunched.pak", "Total      1", "license"},
                        {"license_squashed.pak", "Total      1", "license"},
                        {"cp409doc.ark", "Total      8", nullptr}};
  std::string license;
  for (const Case& c : cases) {
    const std::optional<codectest::Bytes> bytes = codectest::wildFile(c.file);
    if (!bytes) GTEST_SKIP() << "no ../shared";
    std::string name = c.file;
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    scenario::Tree tree;
    tree.file(name, std::string(bytes->begin(), bytes->end()));
    tree.dir("XDIR");
    const scenario::Result r = runWithKeys(tree, "ZW*.*\rMXDIR\rZX");
    EXPECT_EQ(r.status, 0) << c.file;
    EXPECT_EQ(r.output.find("CRC failed"), std::string::npos) << c.file << scenario::visible(r.output);
    EXPECT_EQ(r.output.find("Warning"), std::string::npos) << c.file << scenario::visible(r.output);
    EXPECT_NE(r.output.find(c.total), std::string::npos) << c.file;
    if (c.member == nullptr) continue;
    const std::string got = tree.read(std::string("XDIR/") + c.member);
    EXPECT_EQ(got.size(), 11357u) << c.file;
    if (license.empty()) license = got;
    EXPECT_TRUE(got == license) << c.file;
  }
}

}  // namespace
