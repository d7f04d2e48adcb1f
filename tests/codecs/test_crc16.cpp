// CRC-16 of extracted members: the table derived from 0xA001 must give what
// the bit-at-a-time definition gives, however the bytes are split into
// blocks.
#include <gtest/gtest.h>

#include "support/arc_builder.h"
#include "codecs/crc16.h"

namespace {

using CrcOf = std::uint16_t (*)(std::uint16_t, const unsigned char*, std::size_t);

std::uint16_t tableCrc(std::string_view bytes, std::size_t block, CrcOf update = codecs::crc16Update) {
  std::uint16_t crc = 0;
  for (std::size_t at = 0; at < bytes.size(); at += block) {
    const std::size_t count = std::min(block, bytes.size() - at);
    crc = update(crc, reinterpret_cast<const unsigned char*>(bytes.data() + at), count);
  }
  return crc;
}

TEST(CodecCrc16, CheckValueOfTheStandardString) {
  EXPECT_EQ(tableCrc("123456789", 9), 0xBB3D);
  EXPECT_EQ(tableCrc("", 1), 0x0000);
}

TEST(CodecCrc16, TableEntriesAreTheBitwiseCrcOfEachByte) {
  // Known entries of the table, then every entry against the definition.
  EXPECT_EQ(codecs::Crc16Table[0x01], 0xC0C1);
  EXPECT_EQ(codecs::Crc16Table[0x80], 0xA001);
  EXPECT_EQ(codecs::Crc16Table[0xFF], 0x4040);
  for (unsigned byte = 0; byte < 256; ++byte) {
    const char one = static_cast<char>(byte);
    EXPECT_EQ(codecs::Crc16Table[byte], arctest::crc16Bitwise(std::string_view(&one, 1))) << "byte " << byte;
  }
}

TEST(CodecCrc16, TableAgreesWithBitwiseOverAnySplit) {
  const std::string data = arctest::randomBytes(70000, 5) + std::string(300, '\x90') + arctest::textSample(1000);
  const std::uint16_t expected = arctest::crc16Bitwise(data);
  for (std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{32760}, data.size()})
    EXPECT_EQ(tableCrc(data, block), expected) << "blocks of " << block;
}

// The block form folds long blocks by multiplication where it can: the
// same CRC around its threshold, with any tail, and from any CRC before.
TEST(CodecCrc16, BlockFormAgreesWithBitwiseOverAnySplit) {
  const std::string data = arctest::randomBytes(70000, 9) + std::string(300, '\0') + arctest::textSample(1000);
  const std::uint16_t expected = arctest::crc16Bitwise(data);
  for (std::size_t block : {1, 15, 16, 17, 31, 32, 63, 64, 65, 79, 80, 81, 4095, 32768, 70001})
    EXPECT_EQ(tableCrc(data, block, codecs::crc16Block), expected) << "blocks of " << block;
  EXPECT_EQ(tableCrc(data, data.size(), codecs::crc16Block), expected);
}

}  // namespace
