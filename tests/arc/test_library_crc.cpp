// The CRC of a library member's sectors, eight bytes a step: it must give
// what the byte-at-a-time table gives from any CRC before, whatever the
// length and however the bytes are split into blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "arc/library_directory.h"
#include "codecs/crc16_xmodem.h"
#include "support/arc_builder.h"

namespace {

std::uint16_t slicedCrc(std::uint16_t crc, std::string_view bytes, std::size_t block) {
  for (std::size_t at = 0; at < bytes.size(); at += block) {
    const std::size_t count = std::min(block, bytes.size() - at);
    crc = librarySectorsCrc(crc, {reinterpret_cast<const unsigned char*>(bytes.data() + at), count});
  }
  return crc;
}

std::uint16_t byteCrc(std::uint16_t crc, std::string_view bytes) {
  return codecs::xmodemCrcUpdate(crc, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

TEST(LibraryCrc, CheckValueOfTheStandardString) {
  EXPECT_EQ(slicedCrc(0, "123456789", 9), 0x31C3);
  EXPECT_EQ(slicedCrc(0, "", 1), 0x0000);
}

TEST(LibraryCrc, AgreesWithTheByteTableOverAnyLengthAndSplit) {
  const std::string data = arctest::randomBytes(5000, 3) + std::string(300, '\x1A') + arctest::textSample(700);
  for (const std::uint16_t before : {std::uint16_t{0}, std::uint16_t{0x1234}, std::uint16_t{0xFFFF}}) {
    for (const std::size_t length : {1, 7, 8, 9, 15, 16, 17, 128, 1001, 6000}) {
      const std::string_view part = std::string_view(data).substr(0, length);
      EXPECT_EQ(slicedCrc(before, part, part.size()), byteCrc(before, part)) << length << " bytes from " << before;
    }
    for (const std::size_t block : {1, 3, 8, 13, 4096})
      EXPECT_EQ(slicedCrc(before, data, block), byteCrc(before, data)) << "blocks of " << block << " from " << before;
  }
}

}  // namespace
