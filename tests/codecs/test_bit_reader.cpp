// BitReader in both orders: values of every width read back the bits a
// plain walk over the bytes gives, whether the fill lays in eight bytes
// at once (one window) or goes byte by byte through short windows, across
// the end of the input, and the trailer after a byte boundary.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codecs/bit_reader.h"
#include "support/unpleasant_input.h"

namespace {

using codecs::BitOrder;
using testsupport::Feed;

std::string noise(std::size_t size) {
  std::string bytes;
  std::uint32_t state = 0x2545F491u + static_cast<std::uint32_t>(size);
  for (std::size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += static_cast<char>(state >> 23);
  }
  return bytes;
}

// Bit `at` of the stream, zero past its end.
template <BitOrder Order>
std::uint32_t bitAt(const std::string& bytes, std::size_t at) {
  if (at / 8 >= bytes.size()) return 0;
  const unsigned byte = static_cast<unsigned char>(bytes[at / 8]);
  return Order == BitOrder::LsbFirst ? (byte >> (at % 8)) & 1 : (byte >> (7 - at % 8)) & 1;
}

template <BitOrder Order>
std::uint32_t valueAt(const std::string& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i) {
    const std::uint32_t bit = bitAt<Order>(bytes, at + static_cast<std::size_t>(i));
    value |= Order == BitOrder::LsbFirst ? bit << i : bit << (width - 1 - i);
  }
  return value;
}

// Widths 1 to 32 in a mixed order, then the rest of the input through
// get(), a refused get at the end, and take() answering zeros beyond it.
template <BitOrder Order>
void expectWalkReadsBack(const std::string& bytes, Feed feed) {
  testsupport::MemoryInput memory(bytes, feed);
  codecs::BitReader<Order> bits;
  bits.reset(memory.input());
  const std::size_t total = bytes.size() * 8;
  std::size_t at = 0;
  for (int step = 0;; ++step) {
    const int width = 1 + (step * 13) % 32;
    std::uint32_t value = 0;
    if (at + static_cast<std::size_t>(width) > total) {
      ASSERT_FALSE(bits.get(width, value)) << "width " << width << " at bit " << at;
      break;
    }
    ASSERT_TRUE(bits.get(width, value)) << "width " << width << " at bit " << at;
    ASSERT_EQ(value, valueAt<Order>(bytes, at, width)) << "width " << width << " at bit " << at;
    at += static_cast<std::size_t>(width);
    // The reader holds less than a word beyond what it gave out.
    ASSERT_LE(memory.taken() * 8, at + 64);
  }
  const int rest = static_cast<int>(total - at);
  EXPECT_TRUE(bits.endsWithin(rest + 1));
  EXPECT_EQ(bits.take(rest), valueAt<Order>(bytes, at, rest));
  EXPECT_FALSE(bits.overrun());
  EXPECT_EQ(bits.take(9), 0u);
  EXPECT_TRUE(bits.overrun());
  EXPECT_EQ(memory.taken(), bytes.size());
}

TEST(BitReader, EveryWidthReadsBackTheBitsInBothOrdersAndFeeds) {
  for (const std::size_t size : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 63u, 64u, 65u, 700u}) {
    const std::string bytes = noise(size);
    for (const Feed feed : testsupport::BothFeeds) {
      SCOPED_TRACE(std::to_string(size) + " bytes, " + testsupport::feedName(feed));
      expectWalkReadsBack<BitOrder::LsbFirst>(bytes, feed);
      expectWalkReadsBack<BitOrder::MsbFirst>(bytes, feed);
    }
  }
}

// A trailer after an odd number of bits starts at the next byte boundary,
// taken from the bits in hand, however far the fill ran ahead.
TEST(BitReader, TheTrailerAfterAByteBoundaryIsTheBytesThere) {
  const std::string bytes = noise(40);
  for (const int lead : {1, 7, 8, 13, 57, 100}) {
    for (const Feed feed : testsupport::BothFeeds) {
      SCOPED_TRACE("lead " + std::to_string(lead) + ", " + testsupport::feedName(feed));
      testsupport::MemoryInput memory(bytes, feed);
      codecs::MsbBitReader bits;
      bits.reset(memory.input());
      for (int left = lead; left > 0; left -= 25) bits.take(left < 25 ? left : 25);
      bits.alignToByte();
      const std::size_t next = static_cast<std::size_t>((lead + 7) / 8);
      std::uint32_t trailer = 0;
      ASSERT_TRUE(bits.get(16, trailer));
      EXPECT_EQ(trailer, valueAt<BitOrder::MsbFirst>(bytes, next * 8, 16));
    }
  }
}

}  // namespace
