// CRC-16/ARC: reflected polynomial 0xA001, initial 0, no final inversion.
//
// The standard table holds the CRC of each byte value. Fifteen more tables
// of 256 entries are derived from it (entry i of table k: byte i followed
// by k zero bytes), so that a block is folded in sixteen bytes at a time
// with sixteen independent look-ups instead of a chain of sixteen: only the
// first two of them wait for the CRC before. The result is the same as
// byte by byte with the standard table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace codecs {

inline constexpr std::uint16_t Crc16Polynomial = 0xA001;

constexpr std::array<std::uint16_t, 256> makeCrc16Table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ Crc16Polynomial) : static_cast<std::uint16_t>(crc >> 1);
    table[i] = crc;
  }
  return table;
}
inline constexpr std::array<std::uint16_t, 256> Crc16Table = makeCrc16Table();

inline constexpr std::size_t Crc16SliceCount = 16;

constexpr std::array<std::array<std::uint16_t, 256>, Crc16SliceCount> makeCrc16Slices() {
  std::array<std::array<std::uint16_t, 256>, Crc16SliceCount> slices{};
  slices[0] = Crc16Table;
  for (std::size_t k = 1; k < Crc16SliceCount; ++k)
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint16_t before = slices[k - 1][i];
      slices[k][i] = static_cast<std::uint16_t>((before >> 8) ^ Crc16Table[before & 0xFF]);
    }
  return slices;
}
inline constexpr std::array<std::array<std::uint16_t, 256>, Crc16SliceCount> Crc16Slices = makeCrc16Slices();

inline std::uint16_t crc16Byte(std::uint16_t crc, unsigned char byte) {
  return static_cast<std::uint16_t>((crc >> 8) ^ Crc16Table[(crc ^ byte) & 0xFF]);
}

inline std::uint16_t crc16Update(std::uint16_t crc, const unsigned char* bytes, std::size_t count) {
  const auto& t = Crc16Slices;
  for (; count >= 16; count -= 16, bytes += 16) {
    // The fourteen look-ups that do not need the CRC first.
    const unsigned rest = t[13][bytes[2]] ^ t[12][bytes[3]] ^ t[11][bytes[4]] ^ t[10][bytes[5]] ^ t[9][bytes[6]] ^
                          t[8][bytes[7]] ^ t[7][bytes[8]] ^ t[6][bytes[9]] ^ t[5][bytes[10]] ^ t[4][bytes[11]] ^
                          t[3][bytes[12]] ^ t[2][bytes[13]] ^ t[1][bytes[14]] ^ t[0][bytes[15]];
    crc = static_cast<std::uint16_t>(t[15][(bytes[0] ^ crc) & 0xFF] ^ t[14][(bytes[1] ^ (crc >> 8)) & 0xFF] ^ rest);
  }
  for (; count != 0; --count) crc = crc16Byte(crc, *bytes++);
  return crc;
}

// The same CRC for a long block (crc_fold.cpp): by carry-less
// multiplication where the processor has it, else crc16Update.
std::uint16_t crc16Block(std::uint16_t crc, const unsigned char* bytes, std::size_t count);

}  // namespace codecs
