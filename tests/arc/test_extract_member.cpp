// Member extraction with every method: the decoded file byte for byte and
// its CRC-16, for archives made by arc and by the test's own packers, and
// the rules of the block path of methods 8 and 9.
#include <set>

#include "support/arc_builder.h"
#include "arc/extract_fixture.h"
#include "arc/member_source.h"
#include "arc/zoomed_archive.h"
#include "catalogue/in_process.h"
#include "console/errors.h"

namespace {

using arctest::ExtractTest;
using arctest::Member;
using std::string_literals::operator""s;

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string entryText(const FileEntry& entry) {
  std::string name(entry.name.data(), 8), ext(entry.ext.data(), 3);
  name.erase(name.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? name : name + "." + ext;
}

class ArcExtractMember : public ExtractTest {
 protected:
  // Extracts every member and compares it with the sample of its name;
  // answers the methods met.
  std::set<int> expectAllWhole(const std::vector<FileEntry>& members, const std::vector<arctest::Sample>& samples) {
    EXPECT_EQ(members.size(), samples.size());
    std::set<int> methods;
    for (const FileEntry& member : members) {
      const std::string name = entryText(member);
      const arctest::Sample* sample = nullptr;
      for (const arctest::Sample& s : samples)
        if (upper(s.name) == name) sample = &s;
      if (!sample) {
        ADD_FAILURE() << "no sample named " << name;
        continue;
      }
      methods.insert(member.method);
      const arctest::Extracted out = extract(member);
      EXPECT_EQ(out.result, 0) << name;
      EXPECT_TRUE(out.bytes == sample->content) << name << " (method " << int(member.method) << "): " << out.bytes.size()
                                                << " bytes, expected " << sample->content.size();
      EXPECT_EQ(out.crc, member.crc) << name << ": the CRC message would be shown";
      EXPECT_TRUE(view(member) == sample->content) << name << " through its byte source";
    }
    return methods;
  }
};

TEST_F(ArcExtractMember, EveryMemberOfArchivesMadeByArc) {
  if (!arctest::haveProgram("arc")) GTEST_SKIP() << "arc not installed";
  const std::vector<arctest::Sample>& samples = arctest::standardSamples();
  std::vector<arctest::Sample> squeezable, packable;
  for (unsigned seed : {1u, 2u, 3u}) squeezable.push_back({"SKEW" + std::to_string(seed) + ".BIN", arctest::skewedBytes(2000, seed)});
  packable.push_back({"NOISY.BIN", arctest::runsBetweenNoise(7)});

  struct Made {
    const char* archive;
    const char* command;
    const std::vector<arctest::Sample>& samples;
  };
  const Made made[] = {
      {"CRUNCH.ARC", "a", samples},      {"SQUASH.ARC", "aq", samples}, {"STORE.ARC", "as", samples},
      {"SQUEEZE.ARC", "a", squeezable}, {"PACK.ARC", "a", packable},
  };
  std::set<int> methods;
  for (const Made& m : made) {
    SCOPED_TRACE(m.archive);
    ASSERT_TRUE(arctest::makeWithArc(folder_, m.archive, m.command, m.samples));
    methods.merge(expectAllWhole(openHostArchive(folder_.file(m.archive)), m.samples));
  }
  // Stored, packed, squeezed, crunched and squashed all came up.
  EXPECT_EQ(methods, (std::set<int>{2, 3, 4, 8, 9}));
}

TEST_F(ArcExtractMember, SquashedZerosOfThirteenMegabytes) {
  if (!arctest::haveProgram("arc")) GTEST_SKIP() << "arc not installed";
  const std::vector<arctest::Sample> zeros = {{"ZEROS.BIN", std::string(13000000, '\0')}};
  ASSERT_TRUE(arctest::makeWithArc(folder_, "ZEROS.ARC", "aq", zeros));
  const std::vector<FileEntry> members = openHostArchive(folder_.file("ZEROS.ARC"));
  ASSERT_EQ(members.size(), 1u);
  ASSERT_EQ(members[0].method, 9);
  const arctest::Extracted out = extract(members[0]);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.bytes.size(), 13000000u);
  EXPECT_EQ(out.bytes.find_first_not_of('\0'), std::string::npos);
  EXPECT_EQ(out.crc, members[0].crc);
}

TEST_F(ArcExtractMember, EveryMemberOfOwnArchives) {
  for (int method : {1, 2, 3, 5, 6, 7}) {
    SCOPED_TRACE("method " + std::to_string(method));
    std::vector<Member> members;
    for (const arctest::Sample& sample : arctest::standardSamples())
      members.push_back(arctest::packedMember(sample.name, method, sample.content));
    expectAllWhole(openArchive(arctest::archive(members)), arctest::standardSamples());
  }
}

Member crunchedCodes(std::vector<int> codes, std::string_view content, int method = 8) {
  Member member;
  member.name = "CODES.BIN";
  member.method = method;
  member.packed = arctest::packDynamicCodes(codes, method);
  member.length = static_cast<std::uint32_t>(content.size());
  member.crc = arctest::crc16Bitwise(content);
  return member;
}

std::vector<int> bytesAsCodes(std::string_view bytes) {
  std::vector<int> codes;
  for (unsigned char byte : bytes) codes.push_back(byte);
  return codes;
}

TEST_F(ArcExtractMember, BlockPathOfMethod8KeepsTheLastByteOverALiteral) {
  struct Case {
    const char* what;
    std::vector<int> codes;
    std::string extracted;   // the block path
    std::string viewed;      // the byte-wise run-length stage
  };
  const Case cases[] = {
      {"run", bytesAsCodes("A\x90\x05"), "AAAAA", "AAAAA"},
      {"count one", bytesAsCodes("A\x90\x01"), "A", "A"},
      {"count two", bytesAsCodes("A\x90\x02"), "AA", "AA"},
      {"literal", bytesAsCodes("\x90\x00"s), "\x90", "\x90"},
      {"run after a literal", bytesAsCodes("A\x90\x00\x90\x03"s), "A\x90" "AA", "A\x90\x90\x90"},
      {"run at the very start", bytesAsCodes("\x90\x03"), "\0\0"s, "\0\0"s},
      // 257 is "A" 0x90: the marker ends one string, its count begins the next.
      {"marker ends a string", {'A', 0x90, 0x03, 257, 0x05}, "AAAAAAAA", "AAAAAAAA"},
  };
  for (const Case& c : cases) {
    const std::vector<FileEntry> members = openArchive(arctest::archive({crunchedCodes(c.codes, c.extracted)}));
    ASSERT_EQ(members.size(), 1u);
    const arctest::Extracted out = extract(members[0]);
    EXPECT_EQ(out.result, 0) << c.what;
    EXPECT_EQ(out.bytes, c.extracted) << c.what;
    EXPECT_EQ(out.crc, members[0].crc) << c.what;
    EXPECT_EQ(view(members[0]), c.viewed) << c.what;
  }
}

TEST_F(ArcExtractMember, LongRunsCrossFlushedBlocks) {
  // Runs written in one piece across the end of the output region, and
  // strings that straddle it, still give the whole member and its CRC.
  std::string content;
  std::vector<int> codes;
  for (int i = 0; i < 600; ++i) {
    const int byte = 'a' + i % 26;
    codes.insert(codes.end(), {byte, 0x90, 0xFF});
    content += std::string(255, static_cast<char>(byte));
  }
  const std::vector<FileEntry> members = openArchive(arctest::archive({crunchedCodes(codes, content)}));
  const arctest::Extracted out = extract(members[0]);
  EXPECT_EQ(out.result, 0);
  EXPECT_TRUE(out.bytes == content) << out.bytes.size() << " bytes";
  EXPECT_EQ(out.crc, members[0].crc);
}

TEST_F(ArcExtractMember, BadCrcStillLeavesTheWholeFile) {
  Member member = arctest::packedMember("TEXT.TXT", 5, arctest::textSample(40000));
  member.crc ^= 0x1234;
  const std::vector<FileEntry> members = openArchive(arctest::archive({member}));
  const arctest::Extracted out = extract(members[0]);
  EXPECT_EQ(out.result, 0);
  EXPECT_EQ(out.bytes, arctest::textSample(40000));
  EXPECT_NE(out.crc, members[0].crc);
}

// An empty member is whole; one of an unknown method decodes to nothing
// short of its length, which the answer tells.
TEST_F(ArcExtractMember, EmptyMembersAreWholeAndUnknownOnesComeShort) {
  Member stored = arctest::packedMember("EMPTY.DAT", 2, "");
  Member unknown = arctest::packedMember("ODD.BIN", 2, "some bytes");
  unknown.method = 0x85;   // signed: -123, listed as unknown
  const std::vector<FileEntry> members = openArchive(arctest::archive({stored, unknown}));
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1].method, 0x85);
  for (const FileEntry& member : members) {
    const arctest::Extracted out = extract(member);
    EXPECT_EQ(out.result, member.size == 0 ? 0 : 1);
    EXPECT_EQ(out.bytes, "");
    EXPECT_EQ(out.crc, 0);
    EXPECT_EQ(view(member), "");
  }
}

TEST_F(ArcExtractMember, PackedBytesRunningOutEndTheMember) {
  // A stored member claims more bytes than the file holds; a crunched one
  // is cut in the middle of its codes.
  Member stored = arctest::packedMember("CUT.TXT", 2, "0123456789");
  std::string bytes = arctest::archive({stored}, false);
  bytes.resize(bytes.size() - 4);
  std::vector<FileEntry> members = openArchive(bytes);
  ASSERT_EQ(members.size(), 1u);
  arctest::Extracted out = extract(members[0]);
  EXPECT_EQ(out.bytes, "012345");
  EXPECT_NE(out.crc, members[0].crc);

  Member crunched = crunchedCodes(bytesAsCodes("abcdefghijklmnop"), "abcdefghijklmnop");
  crunched.packed.resize(6);   // the width byte and 5 bytes: codes at bits 0, 9, 18, 27
  members = openArchive(arctest::archive({crunched}));
  out = extract(members[0]);
  EXPECT_EQ(out.bytes, "abcd");
}

TEST_F(ArcExtractMember, WidthByteOtherThan12DecodesNothing) {
  Member member = crunchedCodes(bytesAsCodes("hello"), "hello");
  member.packed[0] = 13;
  const std::vector<FileEntry> members = openArchive(arctest::archive({member}));
  const arctest::Extracted out = extract(members[0]);
  EXPECT_EQ(out.result, 1);   // short of the member's length
  EXPECT_EQ(out.bytes, "");
}

// The reader answers the fault and the extraction stops at it: error 7 is
// the caller's to give, nothing is said here and no CRC warning follows.
TEST_F(ArcExtractMember, StringTooLongForTheStackIsAnswered) {
  // The stated length reaches past the bytes before the damaged string.
  const Member member = crunchedCodes({'A', 259, 258, 'A', 258}, "AAAAAAAA", 9);
  const std::vector<FileEntry> members = openArchive(arctest::archive({member}));
  spine::StdoutCapture console;
  EXPECT_EQ(extract(members[0]).result, ExtractionStringTooLong);
  MemberFault fault = MemberFault::None;
  view(members[0], &fault);
  EXPECT_EQ(fault, MemberFault::StringTooLong);
  EXPECT_EQ(console.finish(), "");
}

TEST_F(ArcExtractMember, FailedWriteAnswers2) {
  const std::vector<FileEntry> members =
      openArchive(arctest::archive({arctest::packedMember("T.TXT", 2, arctest::textSample(100000))}));
  arctest::writeHostFile(folder_.file("RO.BIN"), "");
  dos::File readOnly(dos::openFile("C:\\RO.BIN", 0));
  selectMember(zoomed_, transfer_, members[0]);
  EXPECT_EQ(extractMember(zoomed_, transfer_, readOnly.get(), members[0], bufferSize()).result, 2);
}

// The catalogue name comes from the whole stored name: every byte that
// can't stand in a DOS name is '_' before the 8 + 3 split, bit 7 first
// taken away, so no name reaches outside the destination or a device.
TEST_F(ArcExtractMember, MemberNamesComeFromTheWholeStoredName) {
  struct Case {
    const char* stored;
    const char* name;
  };
  const Case cases[] = {
      {"readme.txt", "README.TXT"},     {"GTR+.COM", "GTR_.COM"},         {"GTR+RSX.Z80", "GTR_RSX.Z80"},
      {"B0:SHP35.SHP", "B0_SHP35.SHP"}, {"CPM+.SYS", "CPM_.SYS"},         {"J/K/L.DAT", "J_K_L.DAT"},
      {"PACK.DO\xC3", "PACK.DOC"},     {"\xC1\xC2.T\xD8T", "AB.TXT"},     {".PROFILE", "_.PRO"},
      {".", "_"},                       {"", "_"},                        {"A B;C=D.[X]", "A_B_C_D._X_"},
      {"..\\EVIL.TXT", "_.__E"},       {"/etc/passwd", "_ETC_PAS"},      {"C:AUTO.BAT", "C_AUTO.BAT"},
      {"SUB/DEEP/X.Y", "SUB_DEEP.Y"},   {"LONGERNAME.TX", "LONGERNA.TX"}, {"NAME.TEXT", "NAME.TEX"}, {"A*?.B\x01", "A__.B_"},
      {"CON", "CON_"},                  {"nul.txt", "NUL_.TXT"},          {"PRN\x01", "PRN_"},
  };
  for (const Case& c : cases) {
    Member member = arctest::packedMember(c.stored, 2, "x");
    const std::vector<FileEntry> members = openArchive(arctest::archive({member}));
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(entryText(members[0]), c.name) << c.stored;
  }
}

// Every member ends at its stated length, whatever its data decodes to
// beyond it; one that decodes to fewer bytes still fails its CRC.
TEST_F(ArcExtractMember, EveryMethodIsCutAtItsStatedLength) {
  const std::string content = arctest::textSample(3000);
  for (const int method : {2, 3, 5, 6, 7}) {
    Member member = arctest::packedMember("CUT.TXT", method, content);
    member.length = 2048;
    member.crc = arctest::crc16Bitwise(content.substr(0, 2048));
    const std::vector<FileEntry> members = openArchive(arctest::archive({member}));
    const arctest::Extracted out = extract(members[0]);
    EXPECT_EQ(out.result, 0) << method;
    EXPECT_EQ(out.bytes, content.substr(0, 2048)) << method;
    EXPECT_EQ(out.crc, member.crc) << method;
  }
  for (const int method : {8, 9}) {
    Member member = crunchedCodes(bytesAsCodes(content), content.substr(0, 100), method);
    const std::vector<FileEntry> members = openArchive(arctest::archive({member}));
    const arctest::Extracted out = extract(members[0]);
    EXPECT_EQ(out.result, 0) << method;
    EXPECT_EQ(out.bytes, content.substr(0, 100)) << method;
  }
}

}  // namespace
