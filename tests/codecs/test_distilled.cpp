// ARC method 11 (distilled): the decoder against the test packer, a stream
// built bit by bit, bad trees, damaged and cut input, the stated length,
// the fixed distance code, and the real PAK member.
#include <gtest/gtest.h>

#include <memory>

#include "codec_drive.h"
#include "codecs/bit_writer.h"
#include "codecs/distilled.h"
#include "codecs/distilled_codes.h"
#include "codecs/distilled_encoder.h"

namespace {

using codecs::DistilledDecoder;
using codecs::DistilledFault;
using codectest::Bytes;

auto decode(const Bytes& packed, std::uint64_t length, std::size_t inChunk = 0, std::size_t outArea = 4096) {
  return codectest::decodeMember<DistilledDecoder>(packed, length, inChunk, outArea);
}

TEST(Distilled, TheDistanceCodeIsCompleteAndPrefixFree) {
  std::array<int, 256> claimed{};
  for (const auto& code : codecs::DistilledTopCodes)
    for (unsigned high = 0; high < (1u << (8 - code.length)); ++high) ++claimed[code.value | (high << code.length)];
  for (unsigned pattern = 0; pattern < 256; ++pattern) EXPECT_EQ(claimed[pattern], 1) << pattern;
}

TEST(Distilled, RoundTripsThroughThePacker) {
  for (const auto& sample : codectest::roundTripSamples()) {
    SCOPED_TRACE(sample.name);
    const Bytes packed = codecs::distilBytes(sample.bytes);
    const auto result = decode(packed, sample.bytes.size());
    EXPECT_EQ(result.fault, DistilledFault::None);
    EXPECT_FALSE(result.stalled);
    EXPECT_TRUE(result.bytes == sample.bytes);
  }
}

TEST(Distilled, AwkwardChunksGiveTheSameBytes) {
  const Bytes data = codectest::textBytes(70000, 21);
  const Bytes packed = codecs::distilBytes(data);
  struct Case {
    std::size_t in, out;
  };
  for (const Case c : {Case{1, 1}, Case{1, 4096}, Case{7, 13}, Case{4096, 1}, Case{333, 65536}}) {
    SCOPED_TRACE(testing::Message() << "input " << c.in << ", output " << c.out);
    const auto result = decode(packed, data.size(), c.in, c.out);
    EXPECT_EQ(result.fault, DistilledFault::None);
    EXPECT_TRUE(result.bytes == data);
  }
}

// Every sample through short and uneven input windows and output areas,
// the matches reaching back past the area's start and within it.
TEST(Distilled, UnpleasantWindowsAndAreasGiveTheSameBytes) {
  const std::size_t areas[] = {1, 61, 7, 4096, 3, 64, 300, 20000};
  codectest::expectRoundTripsUnpleasantly<DistilledDecoder>([](const Bytes& bytes) { return codecs::distilBytes(bytes); }, areas);
}

// A tree of four leaves ('a', 'b', the end, a match of 3) in six values of
// 10 bits: the root pair at 4 and 5, inner pairs at 2 and 0.
//   root: 0 -> pair 2, 1 -> pair 0;  pair 2: 'a', 'b';  pair 0: end, match 3
void handTree(codecs::LsbBitWriter& bits) {
  const int n = 6;
  bits.put(n, 16);
  bits.put(10, 8);
  for (const int value : {n + 256, n + 257, n + 'a', n + 'b', 2, 0}) bits.put(static_cast<std::uint32_t>(value), 10);
}

TEST(Distilled, KnownStream) {
  Bytes packed;
  codecs::LsbBitWriter bits(packed);
  handTree(bits);
  // 'a' = 00, 'b' = 01, match = 11, end = 10.
  bits.put(0b00, 2);   // a
  bits.put(0b10, 2);   // b (bits 0 then 1)
  // At 2 bytes produced no low bits follow the top part: top 1 (code 0x02,
  // 4 bits) is distance 2, so "ab" again and then 'a'.
  bits.put(0b11, 2);
  bits.put(0x02, 4);
  // At 5 bytes one low bit follows: top 2 (0x04), low 0 is distance 5,
  // back to the first byte: "aba".
  bits.put(0b11, 2);
  bits.put(0x04, 4);
  bits.put(0, 1);
  bits.put(0b01, 2);   // end (bits 1 then 0)
  const auto result = decode(packed, 100);
  EXPECT_EQ(result.fault, DistilledFault::None);
  EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), "ababaaba");
}

TEST(Distilled, DistancesBeforeTheStartReadSpaces) {
  Bytes packed;
  codecs::LsbBitWriter bits(packed);
  handTree(bits);
  bits.put(0b00, 2);   // a
  bits.put(0b11, 2);   // match of 3, top 3 (0x0C, 4 bits): distance 4
  bits.put(0x0C, 4);
  bits.put(0b01, 2);
  const auto result = decode(packed, 100);
  EXPECT_EQ(result.fault, DistilledFault::None);
  EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), "a   ");
}

TEST(Distilled, BadTreesAreFaults) {
  struct Case {
    const char* name;
    int count, width;
    std::vector<int> values;
    DistilledFault fault;
  };
  const Case cases[] = {
      {"one node", 1, 10, {0}, DistilledFault::BadTree},
      {"too many nodes", 629, 10, {}, DistilledFault::BadTree},
      {"width 0", 2, 0, {}, DistilledFault::BadTree},
      {"width 17", 2, 17, {}, DistilledFault::BadTree},
      // The root's 0 branch points at the pair starting at 1, whose second
      // value would be outside the tree.
      {"pair outside", 2, 10, {1, 2 + 256}, DistilledFault::BadNode},
      // A pair that points at itself loops.
      {"loop", 4, 10, {0, 0, 0, 0}, DistilledFault::BadNode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes packed;
    codecs::LsbBitWriter bits(packed);
    bits.put(static_cast<std::uint32_t>(c.count), 16);
    bits.put(static_cast<std::uint32_t>(c.width), 8);
    for (const int value : c.values) bits.put(static_cast<std::uint32_t>(value), c.width);
    bits.put(0, 32);
    bits.put(0, 32);
    const auto result = decode(packed, 100);
    EXPECT_EQ(result.fault, c.fault);
    EXPECT_FALSE(result.stalled);
  }
}

TEST(Distilled, CutInputEndsWithAFault) {
  const Bytes data = codectest::textBytes(3000, 22);
  codectest::expectCutsEndEarly(
      codecs::distilBytes(data), data, 0, [&](const Bytes& cut) { return decode(cut, data.size(), 5); },
      DistilledFault::InputEnded);
}

TEST(Distilled, DamagedInputEndsWithinItsLength) {
  const Bytes data = codectest::textBytes(20000, 23);
  const Bytes packed = codecs::distilBytes(data);
  codectest::expectFlipsEndWithin(packed, 0, 89, data.size(),
                                  [&](const Bytes& damaged) { return decode(damaged, data.size()); });
}

TEST(Distilled, OutputStopsAtTheStatedLength) {
  const Bytes data = codectest::textBytes(10000, 24);
  const Bytes packed = codecs::distilBytes(data);
  codectest::expectStopsAtTheLength(data, [&](std::size_t length) { return decode(packed, length, 0, 1000); });
  const auto longer = decode(packed, data.size() + 500);
  EXPECT_EQ(longer.fault, DistilledFault::None);
  EXPECT_TRUE(longer.bytes == data);
}

TEST(Distilled, RealPakMember) {
  const auto archive = codectest::wildFile("license.pak");
  if (!archive) GTEST_SKIP() << "no ../shared";
  const auto member = codectest::firstArcMember(*archive);
  ASSERT_TRUE(member);
  ASSERT_EQ(member->method, 11);
  for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{17}}) {
    const auto result = decode(member->packed, member->length, chunk, chunk == 0 ? 65536 : chunk);
    EXPECT_EQ(result.fault, DistilledFault::None);
    EXPECT_EQ(result.bytes.size(), 11357u);
    EXPECT_EQ(codectest::crc16(result.bytes), member->crc);
  }
}

}  // namespace
