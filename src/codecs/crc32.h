// CRC-32 of ZIP members: reflected polynomial 0xEDB88320, register preset
// to all ones and complemented at the end.
//
// As for CRC-16, seven more tables (entry i of table k: byte i followed by
// k zero bytes) fold a block in eight bytes at a time with independent
// look-ups; the result is the same as byte by byte with the first table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace codecs {

inline constexpr std::uint32_t Crc32Polynomial = 0xEDB88320u;
inline constexpr std::uint32_t Crc32Start = 0xFFFFFFFFu;

constexpr std::array<std::array<std::uint32_t, 256>, 8> makeCrc32Slices() {
  std::array<std::array<std::uint32_t, 256>, 8> slices{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ Crc32Polynomial : crc >> 1;
    slices[0][i] = crc;
  }
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint32_t before = slices[k - 1][i];
      slices[k][i] = (before >> 8) ^ slices[0][before & 0xFF];
    }
  return slices;
}
inline constexpr std::array<std::array<std::uint32_t, 256>, 8> Crc32Slices = makeCrc32Slices();
inline constexpr const std::array<std::uint32_t, 256>& Crc32Table = Crc32Slices[0];

// The running register: start with Crc32Start, fold the bytes in, and
// finish with crc32Final.
inline std::uint32_t crc32Update(std::uint32_t crc, const unsigned char* bytes, std::size_t count) {
  const auto& t = Crc32Slices;
  for (; count >= 8; count -= 8, bytes += 8) {
    const std::uint32_t low = crc ^ (static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                     static_cast<std::uint32_t>(bytes[2]) << 16 |
                                     static_cast<std::uint32_t>(bytes[3]) << 24);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
  }
  for (; count != 0; --count) crc = (crc >> 8) ^ t[0][(crc ^ *bytes++) & 0xFF];
  return crc;
}
inline constexpr std::uint32_t crc32Final(std::uint32_t crc) { return crc ^ 0xFFFFFFFFu; }

// The same register for a long block (crc_fold.cpp): by carry-less
// multiplication where the processor has it, else crc32Update.
std::uint32_t crc32Block(std::uint32_t crc, const unsigned char* bytes, std::size_t count);

// The whole check value of one block.
inline std::uint32_t crc32Of(const unsigned char* bytes, std::size_t count) {
  return crc32Final(crc32Update(Crc32Start, bytes, count));
}

}  // namespace codecs
