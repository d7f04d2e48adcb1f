// ARC method 11 (distilled): the decoder against the test packer, a stream
// built bit by bit, bad trees, damaged and cut input, the stated length,
// the fixed distance code, the real PAK member, and random trees and
// streams against the plain walk of distilled_walk.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <random>

#include "codec_drive.h"
#include "codecs/bit_writer.h"
#include "codecs/distilled.h"
#include "codecs/distilled_codes.h"
#include "codecs/distilled_encoder.h"
#include "distilled_walk.h"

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

// A tree that is a chain of pairs, the last leading back to the root: the
// code of 'a' + k is k zeros and a one, a match of 3 the same after every
// other pair, and a zero at each pair goes on round. A code may go round
// while it stays within the deepest bit the decoder walks to in a tree of
// n values (ten, or n + 1 when more); one more bit is a fault, early in
// the member or late. The zeros after the codes go round for good.
TEST(Distilled, ALoopingCodeEndsAtTheSameBitEverywhere) {
  struct Case {
    const char* name;
    int pairs;
    std::size_t before;   // 'a's first
    int turns;            // times round the loop
    int last;             // then the code of 'a' + last
    std::size_t made;     // the bytes before the fault
  };
  const Case cases[] = {
      {"6 values, round within 10 bits", 3, 10, 3, 0, 14},
      {"6 values, 11 bits", 3, 10, 3, 1, 13},
      {"6 values, within 10 bits, late", 3, 5000, 3, 0, 5004},
      {"6 values, 11 bits, late", 3, 5000, 3, 1, 5003},
      {"6 values, 12 bits, late", 3, 5000, 3, 2, 5003},
      {"10 values, within 11 bits, late", 5, 5000, 2, 0, 5004},
      {"10 values, 12 bits, late", 5, 5000, 2, 1, 5003},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes packed;
    codecs::LsbBitWriter bits(packed);
    const int n = 2 * c.pairs;
    bits.put(static_cast<std::uint32_t>(n), 16);
    bits.put(10, 8);
    for (int value = 0; value < n; ++value) {
      const int k = (n - 2 - (value & ~1)) / 2;   // the pair's place in the chain
      const bool last = k == c.pairs - 1;
      bits.put(static_cast<std::uint32_t>((value & 1) != 0 ? n + (last ? 257 : 'a' + k) : last ? n - 2 : n - 4 - 2 * k), 10);
    }
    for (std::size_t i = 0; i < c.before; ++i) bits.put(1, 1);
    // A match of 3 in the 'a's: top part 0, the low bits all ones.
    const int lowBits = codecs::distilledLowBits(c.before);
    bits.put(0, c.pairs - 1);
    bits.put(1, 1);
    bits.put(0, 3);
    bits.put((1u << lowBits) - 1, lowBits);
    bits.put(0, c.turns * c.pairs + c.last);
    bits.put(1, 1);
    packed.resize(packed.size() + 64);
    const auto result = decode(packed, c.before + 1000, 0, 131072);
    EXPECT_EQ(result.fault, DistilledFault::BadNode);
    EXPECT_EQ(result.bytes, Bytes(c.made, 'a'));
  }
}

// A stored tree over the symbols given, shaped at random (so that some
// codes run far deeper than any table), as the format lays it out: the
// root's pair last, each pair's values a symbol plus the value count or
// the start of the pair it leads to.
void randomTree(std::mt19937& random, const std::vector<int>& symbols, codecs::LsbBitWriter& bits) {
  struct Node {
    int symbol;   // -1 for a pair
    int zero, one;
  };
  std::vector<Node> nodes;
  std::vector<int> open;
  for (const int symbol : symbols) {
    open.push_back(static_cast<int>(nodes.size()));
    nodes.push_back({symbol, -1, -1});
  }
  while (open.size() > 1) {
    // Mostly the two newest: long chains, and so deep codes.
    const auto pick = [&] {
      const std::size_t at = random() % 3 != 0 ? open.size() - 1 : random() % open.size();
      const int node = open[at];
      open.erase(open.begin() + static_cast<std::ptrdiff_t>(at));
      return node;
    };
    const int zero = pick();
    const int one = pick();
    open.push_back(static_cast<int>(nodes.size()));
    nodes.push_back({-1, zero, one});
  }
  const int n = 2 * static_cast<int>(symbols.size() - 1);
  std::vector<int> start(nodes.size(), 0);
  std::vector<int> order{open[0]};
  for (std::size_t j = 0; j < order.size(); ++j) {
    start[static_cast<std::size_t>(order[j])] = n - 2 - 2 * static_cast<int>(j);
    for (const int child : {nodes[static_cast<std::size_t>(order[j])].zero, nodes[static_cast<std::size_t>(order[j])].one})
      if (nodes[static_cast<std::size_t>(child)].symbol < 0) order.push_back(child);
  }
  std::vector<int> values(static_cast<std::size_t>(n));
  for (const int pair : order) {
    const Node& node = nodes[static_cast<std::size_t>(pair)];
    const int at = start[static_cast<std::size_t>(pair)];
    for (const int side : {0, 1}) {
      const Node& child = nodes[static_cast<std::size_t>(side == 0 ? node.zero : node.one)];
      values[static_cast<std::size_t>(at + side)] =
          child.symbol >= 0 ? child.symbol + n : start[static_cast<std::size_t>(side == 0 ? node.zero : node.one)];
    }
  }
  const int width = std::bit_width(static_cast<unsigned>(*std::max_element(values.begin(), values.end())));
  bits.put(static_cast<std::uint32_t>(n), 16);
  bits.put(static_cast<std::uint32_t>(width), 8);
  for (const int value : values) bits.put(static_cast<std::uint32_t>(value), width);
}

// Any stream, a round trip or random bits after a random tree, damaged or
// not, gives the bytes and the fault of the plain walk, through any input
// windows and output areas: literals one and two at a time, matches short
// and long, reaching before the area and before the member, codes deeper
// than the tables, looping and broken trees, the end code, the length.
TEST(Distilled, AnyStreamDecodesAsThePlainWalk) {
  struct Case {
    const char* name;
    int literals;       // symbols 0..literals-1
    int longestMatch;   // match symbols up to this length
    bool end;           // the end code among them
    int damage;         // node values set at random
  };
  const Case cases[] = {
      {"bytes and matches", 256, 60, false, 0},
      {"a few symbols", 3, 4, false, 0},
      {"long matches", 40, 400, false, 0},
      {"with the end", 200, 30, true, 0},
      {"damaged tree", 256, 60, false, 2},
      {"damaged small tree", 3, 5, false, 1},
      {"damaged tiny tree", 2, 3, false, 1},
  };
  const std::size_t areas[] = {1, 61, 7, 4096, 3, 64, 300, 20000};
  for (const Case& c : cases) {
    for (unsigned seed = 0; seed < 8; ++seed) {
      SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
      std::mt19937 random(seed);
      std::vector<int> symbols;
      for (int s = 0; s < c.literals; ++s) symbols.push_back(s);
      for (int length = 3; length <= c.longestMatch; length += 1 + static_cast<int>(random() % 3))
        symbols.push_back(length + DistilledDecoder::LengthBias);
      if (c.end) symbols.push_back(DistilledDecoder::EndSymbol);
      std::shuffle(symbols.begin(), symbols.end(), random);
      Bytes packed;
      codecs::LsbBitWriter bits(packed);
      randomTree(random, symbols, bits);
      const std::size_t treeBytes = packed.size();
      for (int i = 0; i < 60000; ++i) packed.push_back(static_cast<unsigned char>(random()));
      // Damage, more often near the root, where codes pass more often: a
      // value rewritten in place with the start of some pair, or of the
      // pair that would end outside the tree.
      const int n = 2 * static_cast<int>(symbols.size() - 1);
      const int width = packed[2];
      for (int d = 0; d < c.damage; ++d) {
        const std::size_t spread = random() % static_cast<std::size_t>(n);
        const auto node = static_cast<std::size_t>(n - 1) - random() % (spread + 1);
        const std::size_t first = 24 + node * static_cast<std::size_t>(width);
        const auto value = static_cast<std::uint32_t>(d % 2 != 0 ? n - 1 : static_cast<int>(random() % static_cast<unsigned>(n)));
        for (int b = 0; b < width; ++b) {
          const std::size_t bit = first + static_cast<std::size_t>(b);
          const auto mask = static_cast<unsigned char>(1u << (bit % 8));
          packed[bit / 8] = static_cast<unsigned char>(((value >> b) & 1) != 0 ? packed[bit / 8] | mask : packed[bit / 8] & ~mask);
        }
      }
      ASSERT_LT(treeBytes, packed.size());
      const std::uint64_t length = 150000 + random() % 50000;
      const codectest::DistilledWalk walk = codectest::walkDistilled(packed, length);
      const auto whole = decode(packed, length, 0, 131072);
      EXPECT_EQ(whole.fault, walk.fault);
      EXPECT_TRUE(whole.bytes == walk.bytes) << whole.bytes.size() << " bytes, the walk " << walk.bytes.size();
      const auto uneven = codectest::decodeMemberUnpleasantly<DistilledDecoder>(packed, length, areas);
      EXPECT_EQ(uneven.fault, walk.fault);
      EXPECT_TRUE(uneven.bytes == walk.bytes) << uneven.bytes.size() << " bytes, the walk " << walk.bytes.size();
    }
  }
}

// The packer's own streams of text, cut short, against the walk.
TEST(Distilled, PackedTextDecodesAsThePlainWalk) {
  const Bytes data = codectest::textBytes(90000, 25);
  const Bytes packed = codecs::distilBytes(data);
  for (const std::size_t keep : {packed.size(), packed.size() / 2, packed.size() / 9}) {
    SCOPED_TRACE(keep);
    const Bytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(keep));
    const codectest::DistilledWalk walk = codectest::walkDistilled(cut, data.size());
    const auto result = decode(cut, data.size(), 333, 131072);
    EXPECT_EQ(result.fault, walk.fault);
    EXPECT_TRUE(result.bytes == walk.bytes);
  }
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
