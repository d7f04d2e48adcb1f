// CRC-16/ARC: reflected polynomial 0xA001, initial 0, no final inversion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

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

inline std::uint16_t crc16Update(std::uint16_t crc, const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    crc = static_cast<std::uint16_t>((crc >> 8) ^ Crc16Table[(crc ^ bytes[i]) & 0xFF]);
  return crc;
}
