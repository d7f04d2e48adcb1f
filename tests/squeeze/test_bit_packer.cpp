// The squeezed header and bit stream, byte for byte: a small input worked
// out by hand from the rules, the node order of the table, codes that
// cross byte boundaries, and where the stream stops.
#include "sq_test_support.h"
#include "codecs/sq_encoder.h"

namespace {

using sqtest::bytes;
using sqtest::hex;
using SqPacker = sqtest::CoderTest;

// AAAAB run-codes to 41 90 04 42 and the end, each once. The heap starts
// as 04 41 42 90 END; the merges are (04, END) = 257, (41, 90) = 258,
// (42, 258) = 259 and (257, 259) = 260, the root. Codes, first bit first:
// 04 = 00, END = 01, 42 = 10, 41 = 110, 90 = 111. The table lists the
// merged nodes from the root down: entry i is node 260 - i, a merged child
// c stored as 260 - c, a leaf s as -(s + 1). The stream 110 111 00 10 01
// packs into 3B 09.
TEST_F(SqPacker, SmallInputGivesTheBytesWorkedOutByHand) {
  const std::string expected = bytes({
      0x76, 0xFF, 0x46, 0x01,                     // magic, checksum 4 * 41 + 42
      'A', '.', 'T', 'X', 'T', 0x00,              // name
      0x04, 0x00,                                 // four merged nodes
      0x03, 0x00, 0x01, 0x00,                     // 260: 257, 259
      0xBD, 0xFF, 0x02, 0x00,                     // 259: leaf 42, 258
      0xBE, 0xFF, 0x6F, 0xFF,                     // 258: leaf 41, leaf 90
      0xFB, 0xFF, 0xFF, 0xFE,                     // 257: leaf 04, end
      0x3B, 0x09});                               // the bit stream
  EXPECT_EQ(hex(squeeze("AAAAB", "A.TXT")), hex(expected));
  EXPECT_EQ(analyse("AAAAB"), (160 + 12 + 5 * 32) / 8);
  EXPECT_EQ(hex(squeeze("AAAAB", "C:A.TXT")), hex(expected)) << "a drive before the name is left out";
}

// The code of sixteen 1-bits at the foot of the depth-16 chain
// starts the stream at a byte boundary: two bytes FF, and the stream goes
// on with the next symbol in the following byte.
TEST_F(SqPacker, SixteenBitCodeAtAByteBoundary) {
  std::string data = sqtest::chainOfDepth(16).data();
  std::string sq = squeeze(data, "S");
  ASSERT_EQ(sqtest::tree().length[sqtest::ChainFoot], 16);
  ASSERT_EQ(static_cast<unsigned char>(data[0]), sqtest::ChainFoot);
  std::size_t stream = 4 + 2 + 2 + 4 * static_cast<std::size_t>(sqtest::tree().root - 256);
  ASSERT_GT(sq.size(), stream + 3);
  EXPECT_EQ(hex(sq.substr(stream, 2)), "FF FF");
  int second = static_cast<unsigned char>(data[1]);
  EXPECT_EQ(static_cast<unsigned char>(sq[stream + 2]) & ((1u << sqtest::tree().length[second]) - 1) & 0xFF,
            sqtest::tree().bits[second] & ((1u << sqtest::tree().length[second]) - 1) & 0xFF)
      << "the next code starts at bit 0 of the third byte";
  sqtest::Decoded back = sqtest::decode(sq);
  ASSERT_EQ(back.result, 0);
  EXPECT_EQ(back.bytes, data);
}

// The stream holds exactly the code bits of the symbols and the end,
// rounded up to whole bytes, with the spare high bits 0: a bit count that
// is a multiple of 8 gets no extra byte.
TEST_F(SqPacker, StreamEndsWithTheEndCodeInTheLastByte) {
  const std::vector<std::string> inputs = {
      "AB", "AAAAB", "ABCD", "ABCDEFG", "ABCDEFGH", "hello, world\n", "aaaaaaaaaabbbbbbbbbbcd", std::string(600, '\x90'),
      "the quick brown fox jumps over the lazy dog", "ABCDEFGHIJKLMNOPQ", "\x90\x90\x01\x02\x03\x03\x03\x03"};
  bool sawWholeBytes = false;
  for (const std::string& data : inputs) {
    std::vector<int> symbols = runSymbols(data);
    std::string sq = squeeze(data, "N");
    long bits = sqtest::tree().length[EndSymbol];
    for (int s : symbols) bits += sqtest::tree().length[s];
    std::size_t stream = 4 + 2 + 2 + 4 * static_cast<std::size_t>(sqtest::tree().root - 256);
    ASSERT_EQ(sq.size() - stream, static_cast<std::size_t>((bits + 7) / 8)) << hex(data);
    if (bits % 8 == 0) {
      sawWholeBytes = true;
    } else {
      EXPECT_EQ(static_cast<unsigned char>(sq.back()) >> (bits % 8), 0) << "spare bits are 0: " << hex(data);
    }
  }
  EXPECT_TRUE(sawWholeBytes) << "one input should end on a byte boundary";
}

}  // namespace
