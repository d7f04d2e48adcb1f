// CRC-32 of ZIP members: the table against the polynomial bit by bit, the
// known check value, and the eight-at-a-time fold against byte by byte.
#include <gtest/gtest.h>

#include "codec_support.h"
#include "codecs/crc32.h"

namespace {

std::uint32_t bitwiseCrc32(const codec_test::Bytes& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

TEST(Crc32, TableIsTheReflectedPolynomialByteByByte) {
  for (unsigned i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    EXPECT_EQ(codecs::Crc32Table[i], crc) << i;
  }
}

TEST(Crc32, CheckValueOfTheNineDigits) {
  const auto digits = codec_test::bytesOf("123456789");
  EXPECT_EQ(codecs::crc32Of(digits.data(), digits.size()), 0xCBF43926u);
  EXPECT_EQ(codecs::crc32Of(nullptr, 0), 0u);
}

TEST(Crc32, BlockFoldMatchesTheBitwiseReferenceAtEveryLengthAndSplit) {
  const auto bytes = codec_test::randomBytes(300, 3);
  for (std::size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 64u, 299u, 300u}) {
    const codec_test::Bytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(codecs::crc32Of(part.data(), part.size()), bitwiseCrc32(part)) << length;
    // Folding in two pieces gives the same register.
    for (std::size_t split : {std::size_t{0}, length / 3, length}) {
      std::uint32_t crc = codecs::crc32Update(codecs::Crc32Start, part.data(), split);
      crc = codecs::crc32Update(crc, part.data() + split, length - split);
      EXPECT_EQ(codecs::crc32Final(crc), bitwiseCrc32(part)) << length << " split " << split;
    }
  }
}

// The block form folds long blocks by multiplication where it can: the same
// register around its threshold and the fold's steps of 16 and 64 bytes,
// with any tail, and from any register before.
TEST(Crc32, BlockFormAgreesWithBitwiseOverAnySplit) {
  auto data = codec_test::randomBytes(70000, 9);
  data.insert(data.end(), 300, 0);
  const auto text = codec_test::textBytes(1000);
  data.insert(data.end(), text.begin(), text.end());
  const std::uint32_t expected = bitwiseCrc32(data);
  for (std::size_t block : {1, 127, 128, 129, 143, 144, 191, 192, 193, 4095, 32768, 70001, 71300}) {
    std::uint32_t crc = codecs::Crc32Start;
    for (std::size_t at = 0; at < data.size(); at += block)
      crc = codecs::crc32Block(crc, data.data() + at, std::min(block, data.size() - at));
    EXPECT_EQ(codecs::crc32Final(crc), expected) << "blocks of " << block;
  }
}

}  // namespace
