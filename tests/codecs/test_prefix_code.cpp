// PrefixCode, the table decoder under implode and -lh4- to -lh7-: codes of
// every length up to 16 (past the one-look-up table) read back in both bit
// orders, codes that leave patterns unused, and lengths that over-fill.
#include <gtest/gtest.h>

#include <vector>

#include "codec_support.h"
#include "codecs/bit_writer.h"
#include "codecs/prefix_code.h"

namespace {

using codec_test::Bytes;
using codecs::BitOrder;

// Lengths 1 to 15 for the first symbols, then two of 16: a complete code
// whose longest codes need the long way.
std::vector<std::uint8_t> staircase() {
  std::vector<std::uint8_t> lengths;
  for (std::uint8_t length = 1; length <= 15; ++length) lengths.push_back(length);
  lengths.push_back(16);
  lengths.push_back(16);
  return lengths;
}

template <BitOrder Order, bool Canonical>
void expectCodesReadBack(const std::vector<std::uint8_t>& lengths) {
  codecs::PrefixCode<64, 6, Order> code;
  const int count = static_cast<int>(lengths.size());
  ASSERT_TRUE(Canonical ? code.buildCanonical(lengths.data(), count) : code.buildImplode(lengths.data(), count));
  std::vector<std::pair<std::uint32_t, int>> codes(lengths.size(), {0, 0});
  code.forEachCode([&](int symbol, std::uint32_t value, int length) { codes[static_cast<std::size_t>(symbol)] = {value, length}; });
  // Every symbol with a code, in a mixed order, then read back.
  std::vector<int> symbols;
  for (int round = 0; round < 3; ++round)
    for (int s = 0; s < count; ++s)
      if (lengths[static_cast<std::size_t>(s)] != 0) symbols.push_back((s * 7 + round) % count);
  Bytes packed;
  codecs::BitWriter<Order> bits(packed);
  std::vector<int> written;
  for (const int s : symbols) {
    if (codes[static_cast<std::size_t>(s)].second == 0) continue;
    bits.putCode(codes[static_cast<std::size_t>(s)].first, codes[static_cast<std::size_t>(s)].second);
    written.push_back(s);
  }
  codecs::ByteInput input(packed);
  codecs::BitReader<Order> reader;
  reader.reset(input);
  for (const int s : written) ASSERT_EQ(code.decode(reader), s);
  EXPECT_FALSE(reader.overrun());
}

TEST(PrefixCode, CodesOfEveryLengthReadBackInBothOrders) {
  const auto lengths = staircase();
  expectCodesReadBack<BitOrder::MsbFirst, true>(lengths);
  expectCodesReadBack<BitOrder::LsbFirst, true>(lengths);
  expectCodesReadBack<BitOrder::LsbFirst, false>(lengths);
  expectCodesReadBack<BitOrder::MsbFirst, false>(lengths);
  // Unused symbols (length 0) among them, canonical only.
  std::vector<std::uint8_t> gaps{0, 3, 0, 3, 2, 0, 16, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 0};
  expectCodesReadBack<BitOrder::MsbFirst, true>(gaps);
}

// Two codes of two bits leave half the patterns unused: those match
// nothing, and the decoder answers -1 without taking bits.
TEST(PrefixCode, UnusedPatternsMatchNothing) {
  codecs::PrefixCode<4, 3, BitOrder::MsbFirst> code;
  const std::uint8_t lengths[] = {2, 2, 0, 0};
  ASSERT_TRUE(code.buildCanonical(lengths, 4));
  const Bytes packed{0x7F, 0xFF};  // 01 then ones
  codecs::ByteInput input(packed);
  codecs::MsbBitReader reader;
  reader.reset(input);
  EXPECT_EQ(code.decode(reader), 1);
  EXPECT_EQ(code.decode(reader), -1);
  EXPECT_FALSE(reader.overrun());
}

TEST(PrefixCode, OverFullOrTooLongLengthsAreRefused) {
  codecs::PrefixCode<8, 4, BitOrder::MsbFirst> code;
  const std::uint8_t overFull[] = {1, 1, 2};
  EXPECT_FALSE(code.buildCanonical(overFull, 3));
  const std::uint8_t tooLong[] = {1, 17};
  EXPECT_FALSE(code.buildCanonical(tooLong, 2));
  const std::uint8_t zero[] = {1, 0};
  EXPECT_FALSE(code.buildImplode(zero, 2));  // implode lengths are 1 to 16
}

}  // namespace
