// CRC-16 of polynomial 0x1021, most significant bit first, initial 0, no
// final inversion: the check value of LBR library members (the CRC of
// "123456789" is 0x31C3).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace codecs {

constexpr std::array<std::uint16_t, 256> makeXmodemTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    auto crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    table[i] = crc;
  }
  return table;
}
inline constexpr std::array<std::uint16_t, 256> XmodemTable = makeXmodemTable();

inline std::uint16_t xmodemCrcUpdate(std::uint16_t crc, const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    crc = static_cast<std::uint16_t>((crc << 8) ^ XmodemTable[((crc >> 8) ^ bytes[i]) & 0xFF]);
  return crc;
}

}  // namespace codecs
