// ZIP methods 2 to 5 (reduced): a small writer of the copy language and of
// follower-set coding lives here (no encoder of the project writes reduced
// members), round trips for all four factors through it, a stream laid out
// by hand, and damage.
#include <gtest/gtest.h>

#include <array>

#include "codec_support.h"
#include "codecs/bit_writer.h"
#include "codecs/reduce_decoder.h"
#include "round_trip.h"

namespace {

using codec_test::Bytes;
using codecs::ReduceDecoder;
using codecs::ReduceFault;

// Stage 2 backwards: greedy matches as 90 V [extra] D, 90 as 90 00.
Bytes copyLanguage(const Bytes& data, int factor) {
  const unsigned mask = (1u << (8 - factor)) - 1;
  const std::size_t furthest = std::size_t{256} << factor;
  const std::size_t longest = mask + 255 + 3;
  Bytes out;
  for (std::size_t pos = 0; pos < data.size();) {
    std::size_t bestLength = 0;
    std::size_t bestBack = 0;
    for (std::size_t back = 1; back <= std::min(pos, furthest); back += (back < 64 ? 1 : 37)) {
      std::size_t length = 0;
      while (length < longest && pos + length < data.size() && data[pos + length] == data[pos - back + length]) ++length;
      // A copy of 3 from 256 back or nearer would need V = 0.
      if (length > bestLength && !(length == 3 && back <= 256)) {
        bestLength = length;
        bestBack = back;
      }
    }
    if (bestLength < 3) {
      out.push_back(data[pos]);
      if (data[pos] == 0x90) out.push_back(0);
      ++pos;
      continue;
    }
    const std::size_t length = bestLength - 3;
    const std::size_t distance = bestBack - 1;
    out.push_back(0x90);
    out.push_back(static_cast<unsigned char>(((distance >> 8) << (8 - factor)) | std::min<std::size_t>(length, mask)));
    if (length >= mask) out.push_back(static_cast<unsigned char>(length - mask));
    out.push_back(static_cast<unsigned char>(distance & 0xFF));
    pos += bestLength;
  }
  return out;
}

// Stage 1: each byte's follower set holds the bytes that most often
// followed it, up to `setSize`.
Bytes followerCoding(const Bytes& language, std::size_t setSize) {
  std::array<std::array<unsigned, 256>, 256> counts{};
  unsigned char last = 0;
  for (const unsigned char byte : language) {
    ++counts[last][byte];
    last = byte;
  }
  std::array<std::vector<unsigned char>, 256> sets;
  for (int j = 0; j < 256; ++j) {
    std::vector<int> order;
    for (int b = 0; b < 256; ++b)
      if (counts[j][b] > 1) order.push_back(b);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts[j][a] > counts[j][b]; });
    for (std::size_t i = 0; i < std::min(order.size(), setSize); ++i) sets[j].push_back(static_cast<unsigned char>(order[i]));
  }
  Bytes packed;
  codecs::BitWriter<codecs::BitOrder::LsbFirst> bits(packed);
  for (int j = 255; j >= 0; --j) {
    bits.put(static_cast<std::uint32_t>(sets[j].size()), 6);
    for (const unsigned char b : sets[j]) bits.put(b, 8);
  }
  last = 0;
  for (const unsigned char byte : language) {
    const auto& set = sets[last];
    const auto found = std::find(set.begin(), set.end(), byte);
    if (set.empty()) {
      bits.put(byte, 8);
    } else if (found == set.end()) {
      bits.put(1, 1);
      bits.put(byte, 8);
    } else {
      int width = 1;
      while ((1u << width) < set.size()) ++width;
      bits.put(0, 1);
      bits.put(static_cast<std::uint32_t>(found - set.begin()), width);
    }
    last = byte;
  }
  return packed;
}

TEST(Reduce, RoundTripsForEveryFactor) {
  for (int factor = 1; factor <= 4; ++factor)
    for (std::size_t setSize : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{32}}) {
      const std::string name = "factor " + std::to_string(factor) + ", sets of " + std::to_string(setSize);
      codec_test::expectRoundTrips<ReduceDecoder>(
          name.c_str(), [&](const Bytes& bytes) { return followerCoding(copyLanguage(bytes, factor), setSize); },
          [&](ReduceDecoder& d, codecs::ByteInput& input, std::uint64_t length) { d.reset(input, length, factor); });
    }
}

// Empty follower sets, then for factor 4: "AB", 90 00 (a literal 90), and
// 90 V D with V = 0x12 (high distance bits 1, length 2 + 3) and D = 0xFF:
// a copy of 5 bytes from 512 back, all before the start, so zeros.
TEST(Reduce, HandMadeStreamDecodes) {
  Bytes packed(192, 0);  // 256 six-bit set sizes of 0
  for (const unsigned char byte : {0x41, 0x42, 0x90, 0x00, 0x90, 0x12, 0xFF}) packed.push_back(byte);
  ReduceDecoder decoder;
  const auto result = codec_test::decodeWith(decoder, packed, [&](ReduceDecoder& d, codecs::ByteInput& input) {
    d.reset(input, 8, 4);
  });
  EXPECT_EQ(result.fault, ReduceFault::None);
  EXPECT_EQ(result.bytes, (Bytes{0x41, 0x42, 0x90, 0, 0, 0, 0, 0}));
}

TEST(Reduce, DamageIsAnsweredWithItsFault) {
  // A set size of 33 for byte 255.
  Bytes bigSet(192, 0);
  bigSet[0] = 33;
  // Byte 0's set (the last one read) holds one byte; an index of 1 into it.
  Bytes badIndex;
  {
    codecs::BitWriter<codecs::BitOrder::LsbFirst> bits(badIndex);
    for (int j = 255; j >= 1; --j) bits.put(0, 6);
    bits.put(1, 6);
    bits.put('x', 8);
    bits.put(0, 1);
    bits.put(1, 1);
  }
  const struct {
    const char* name;
    Bytes packed;
    ReduceFault fault;
  } cases[] = {
      {"follower set above 32", bigSet, ReduceFault::BadFollowerSet},
      {"index beyond its set", badIndex, ReduceFault::BadIndex},
      {"sets cut short", Bytes(100, 0), ReduceFault::InputEnded},
  };
  for (const auto& c : cases) {
    ReduceDecoder decoder;
    const auto result = codec_test::decodeWith(decoder, c.packed, [&](ReduceDecoder& d, codecs::ByteInput& input) {
      d.reset(input, 10, 2);
    });
    EXPECT_EQ(result.fault, c.fault) << c.name;
    EXPECT_TRUE(result.bytes.empty()) << c.name;
  }
}

}  // namespace
