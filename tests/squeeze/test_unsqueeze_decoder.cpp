// The unsqueeze decoder: the header check with its four answers, the run
// expansion, the pair fetch of the bit stream and where decoding stops.
// The streams are built by hand (sqtest::Comb), not by the encoder.
#include "sq_test_support.h"

namespace {

using sqtest::bytes;
using sqtest::Comb;
using sqtest::decode;
using sqtest::fileHeader;
using sqtest::hex;
using sqtest::pack;

using SqDecoder = sqtest::CoderTest;

// A table of count entries, each a leaf pair of 'a' and 'b'.
std::string leafTable(int count) {
  std::string out;
  Comb::word(out, count);
  for (int i = 0; i < count; ++i) {
    Comb::word(out, -('a' + 1));
    Comb::word(out, -('b' + 1));
  }
  return out;
}

struct HeaderCase {
  const char* label;
  std::string input;
  int result;
};

class SqDecoderHeader : public sqtest::CoderTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(SqDecoderHeader, AnswersWhetherTheHeaderIsUsable) {
  EXPECT_EQ(decode(GetParam().input).result, GetParam().result) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SqDecoderHeader,
    ::testing::Values(
        HeaderCase{"empty file is not squeezed", "", 1},
        HeaderCase{"other magic", bytes({0x77, 0xFF, 0, 0, 'A', 0}) + leafTable(1), 1},
        HeaderCase{"magic bytes swapped", bytes({0xFF, 0x76}) + leafTable(1), 1},
        HeaderCase{"only 76: the missing byte reads FF, then the name ends", bytes({0x76}), 3},
        HeaderCase{"ends inside the name", fileHeader(0, "ABC").substr(0, 6), 3},
        HeaderCase{"ends inside the count: at least FF00", fileHeader(0, "A") + bytes({0x01}), 2},
        HeaderCase{"ends before the count", fileHeader(0, "A"), 2},
        HeaderCase{"count 0", fileHeader(0, "A") + leafTable(0), 3},
        HeaderCase{"count 257 is accepted", fileHeader(0, "A") + leafTable(257), 0},
        HeaderCase{"count 258", fileHeader(0, "A") + leafTable(258), 2},
        HeaderCase{"count FFFF", fileHeader(0, "A") + bytes({0xFF, 0xFF}), 2},
        HeaderCase{"ends before a node pair", fileHeader(0, "A") + leafTable(3).substr(0, 2 + 8), 3},
        HeaderCase{"ends inside a right word: it reads FFFF", fileHeader(0, "A") + leafTable(2).substr(0, 2 + 4 + 2),
                   0}),
    [](const ::testing::TestParamInfo<HeaderCase>& p) { return sqtest::caseName(p.param.label); });

// The stored name and checksum are reported. Names longer than NAME.EXT are
// read to their NUL, up to 255 characters; a name that no NUL ends within
// them makes the header unusable.
TEST_F(SqDecoder, ReportsTheStoredNameAndChecksum) {
  Comb comb({'a', EndSymbol});
  std::string stream = pack(comb.bits({'a', EndSymbol}));
  sqtest::Decoded got = decode(fileHeader(0x1234, "ABCDEFGH.TXT") + comb.table() + stream);
  ASSERT_EQ(got.result, 0);
  EXPECT_EQ(got.name, "ABCDEFGH.TXT");
  EXPECT_EQ(got.checksum, 0x1234);
  EXPECT_EQ(got.bytes, "a");

  for (const std::size_t length : {13u, 14u, 255u}) {
    const std::string name(length, 'N');
    got = decode(fileHeader(0, name) + comb.table() + stream);
    ASSERT_EQ(got.result, 0) << length;
    EXPECT_EQ(got.name, name);
    EXPECT_EQ(got.bytes, "a");
  }
  std::string noNul = fileHeader(0, std::string(255, 'N'));
  noNul.back() = 'N';   // 256 characters without a NUL
  sqtest::MemoryDecoder cut(noNul + std::string(1, '\0') + comb.table() + stream, testsupport::Feed::Unpleasant);
  EXPECT_EQ(cut.openFile(), static_cast<int>(codecs::SqOpenFault::NameTooLong));
}

struct RunCase {
  const char* label;
  std::vector<int> symbols;
  std::string output;
};

class SqDecoderRuns : public sqtest::CoderTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(SqDecoderRuns, ExpandsTheRunCoding) {
  Comb comb({0x41, 0x90, 0x05, 0x02, 0x00, 0x03, 0x01, 0x42, EndSymbol});
  std::vector<int> stream = GetParam().symbols;
  stream.push_back(EndSymbol);
  sqtest::Decoded got = decode(fileHeader(0, "R") + comb.table() + pack(comb.bits(stream)));
  ASSERT_EQ(got.result, 0);
  EXPECT_EQ(hex(got.bytes), hex(GetParam().output)) << GetParam().label;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, SqDecoderRuns,
    ::testing::Values(RunCase{"a run of five", {0x41, 0x90, 0x05}, std::string(5, 'A')},
                      RunCase{"a run of two", {0x41, 0x90, 0x02}, "AA"},
                      RunCase{"a literal 90", {0x90, 0x00}, bytes({0x90})},
                      RunCase{"a run after a literal 90 repeats the byte before it", {0x41, 0x90, 0x00, 0x90, 0x03},
                              bytes({0x41, 0x90, 0x41, 0x41})},
                      RunCase{"a count of 1 adds nothing", {0x41, 0x90, 0x01, 0x42}, "AB"},
                      RunCase{"runs back to back", {0x41, 0x90, 0x03, 0x42, 0x90, 0x02}, "AAABB"},
                      RunCase{"the marker at the end of the data", {0x41, 0x90}, "A"}),
    [](const ::testing::TestParamInfo<RunCase>& p) { return sqtest::caseName(p.param.label); });

// A code that runs over the boundary of two fetched pairs decodes: 14
// one-bit codes, then a 6-bit code in bits 14 to 19.
TEST_F(SqDecoder, CodeAcrossAPairBoundary) {
  Comb comb({'a', 'b', 'c', 'd', 'e', 'f', EndSymbol});
  std::vector<int> stream(14, 'a');
  stream.push_back('f');
  stream.push_back('b');
  stream.push_back(EndSymbol);
  sqtest::Decoded got = decode(fileHeader(0, "P") + comb.table() + pack(comb.bits(stream)));
  ASSERT_EQ(got.result, 0);
  EXPECT_EQ(got.bytes, std::string(14, 'a') + "fb");
}

// Where the data ends: the end code; an odd-length stream with nothing
// after it (the missing half of its last pair reads FF and is not needed);
// a stream cut short without the end code; a child outside the table read;
// a table that loops on itself (each step uses a bit, so the input runs
// out).
TEST_F(SqDecoder, StopsAtTheEndCodeOrTheEndOfTheInput) {
  Comb comb({'a', 'b', EndSymbol});
  const std::string head = fileHeader(0, "E") + comb.table();

  std::vector<int> odd(9, 'b');   // 18 bits and 2 of the end: 3 bytes
  odd.push_back(EndSymbol);
  std::string oddStream = pack(comb.bits(odd));
  ASSERT_EQ(oddStream.size(), 3u);
  EXPECT_EQ(decode(head + oddStream).bytes, std::string(9, 'b'));
  EXPECT_EQ(decode(head + oddStream + "trailing").bytes, std::string(9, 'b')) << "nothing after the end code is read as data";

  std::vector<int> cut(40, 'a');
  std::string cutStream = pack(comb.bits(cut)).substr(0, 3);
  EXPECT_EQ(decode(head + cutStream).bytes, std::string(24, 'a')) << "decoding stops with the input";

  std::string outside;
  Comb::word(outside, 1);
  Comb::word(outside, 5);           // entry 5 of a table of 1
  Comb::word(outside, -('z' + 1));
  EXPECT_EQ(decode(fileHeader(0, "O") + outside + bytes({0xFE, 0x00})).bytes, "") << "the left child lies outside";
  EXPECT_EQ(decode(fileHeader(0, "O") + outside + bytes({0x01, 0x00})).bytes, "z");

  std::string loop;
  Comb::word(loop, 1);
  Comb::word(loop, 0);
  Comb::word(loop, 0);
  EXPECT_EQ(decode(fileHeader(0, "L") + loop + std::string(100, 'x')).result, 0);
  EXPECT_EQ(decode(fileHeader(0, "L") + loop + std::string(100, 'x')).bytes, "");
}

// An archive member's data starts at the node count: no magic, checksum
// or name, and the reported name stays empty.
TEST_F(SqDecoder, MemberDataHasNoFileHeader) {
  Comb comb({'m', 0x90, 0x04, EndSymbol});
  std::string data = comb.table() + pack(comb.bits({'m', 0x90, 0x04, EndSymbol}));
  for (testsupport::Feed feed : testsupport::BothFeeds) {
    sqtest::MemoryDecoder member(data, feed);
    ASSERT_EQ(member.openMember(), 0);
    EXPECT_STREQ(member.decoder->storedName(), "");
    EXPECT_EQ(member.rest(), "mmmm");

    sqtest::MemoryDecoder magic(bytes({0x76, 0xFF}) + data, feed);
    EXPECT_EQ(magic.openMember(), 2) << "the magic is read as the count FF76";
    sqtest::MemoryDecoder empty(bytes({0, 0}), feed);
    EXPECT_EQ(empty.openMember(), 3);
  }
}

// The decoder reads a file through the TransferBuffer, refill by refill,
// and leaves readByte at the first byte it did not take (the trailer).
// One decoder object opens stream after stream: a stream that did not open
// leaves nothing behind for the next.
TEST_F(SqDecoder, ReadsThroughTheTransferBuffer) {
  Comb comb({'q', 0x90, 0x07, 'r', EndSymbol});
  std::string sq = fileHeader(0x2A, "F.TXT") + comb.table() + pack(comb.bits({'q', 0x90, 0x07, 'r', 'q', EndSymbol}));
  auto decoder = std::make_unique<codecs::SqDecoder>();
  for (std::uint32_t refill : {1u, 2u, 3u, 4096u}) {
    testsupport::MemoryInput other("not the input", testsupport::Feed::Unpleasant);
    ASSERT_EQ(decoder->openFile(other.input()), codecs::SqOpenFault::NotSqueezed);
    fileInput(sq + "\x77\xFF", refill);
    TransferInput input(transfer);
    ASSERT_EQ(decoder->openFile(input.input()), codecs::SqOpenFault::None) << "refill " << refill;
    EXPECT_STREQ(decoder->storedName(), "F.TXT");
    EXPECT_EQ(testsupport::drain([&] { return decoder->get(); }), "qqqqqqqrq") << "refill " << refill;
    input.putBack();
    // The stream is of even length: the trailer's marker is next.
    EXPECT_EQ(transfer.readByte(), 0x77u) << "refill " << refill;
  }
}

// Only the last component of a stored name may name the output, with every
// byte that can't stand in a file name made '_' (bit 7 cleared first, not
// cut to 8 + 3); a component that is empty, "." or "..", or a device name,
// names nothing, whatever bytes spell it.
TEST(SqStoredName, KeepsOnlyTheFinalComponent) {
  struct Case {
    const char* stored;
    const char* used;
  } cases[] = {{"REPORT.TXT", "REPORT.TXT"}, {"..\\..\\EVIL.BAT", "EVIL.BAT"}, {"C:\\DOS\\X.COM", "X.COM"},
               {"/etc/passwd", "passwd"},    {"A:B", "B"},                     {"DIR\\", ""},
               {"..", ""},                   {".", ""},                        {"SUB\\..", ""},
               {"", ""},                     {"C:", ""},                       {".X", ".X"},
               {"PRN", ""},                  {"nul.txt", ""},                  {"..\\CON", ""},
               {"CONFIG.SYS", "CONFIG.SYS"}, {"NULL.DAT", "NULL.DAT"},
               {"\x1b[2j\x1b]0;pwn\x07", "_[2j_]0;pwn_"}, {"A*B?\"<>|.TXT", "A_B_____.TXT"},
               {"LONGER-NAME.TEXT", "LONGER-NAME.TEXT"}, {"\xC1\xE2\x7f", "Ab_"},
               {"X\xDCY", "X_Y"},           {"\xAE", ""},                    {"\xC3ON", ""}};
  for (const Case& c : cases) EXPECT_EQ(storedFileName(c.stored), c.used) << c.stored;
  EXPECT_EQ(storedFileName(nullptr), "");
}

}  // namespace
