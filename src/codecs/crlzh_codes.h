// The fixed prefix code of CrLZH match positions: the upper part u of a
// position and the code's length, for every value of the first eight bits
// read. u = 0 has 3 bits, then 3 codes of 4 bits, 8 of 5, 12 of 6, 24 of 7
// and 16 of 8, canonical in ascending order of u.
#pragma once

#include <array>
#include <cstdint>

namespace codecs {

struct CrLzhUpperEntry {
  std::uint8_t upper = 0;
  std::uint8_t length = 0;
};

constexpr std::array<CrLzhUpperEntry, 256> makeCrLzhUpperTable() {
  struct Group {
    int length;
    int codes;
  };
  constexpr Group groups[] = {{3, 1}, {4, 3}, {5, 8}, {6, 12}, {7, 24}, {8, 16}};
  std::array<CrLzhUpperEntry, 256> table{};
  int value = 0;
  int upper = 0;
  for (const Group& group : groups)
    for (int code = 0; code < group.codes; ++code, ++upper)
      for (int k = 0; k < (1 << (8 - group.length)); ++k, ++value)
        table[static_cast<std::size_t>(value)] = {static_cast<std::uint8_t>(upper),
                                                  static_cast<std::uint8_t>(group.length)};
  return table;
}
inline constexpr std::array<CrLzhUpperEntry, 256> CrLzhUpperTable = makeCrLzhUpperTable();

// The first eight bits of the code for u, and its length (for the packer).
struct CrLzhUpperCode {
  std::uint8_t firstBits = 0;
  std::uint8_t length = 0;
};
constexpr std::array<CrLzhUpperCode, 64> makeCrLzhUpperCodes() {
  std::array<CrLzhUpperCode, 64> codes{};
  for (int value = 255; value >= 0; --value) {
    const CrLzhUpperEntry entry = CrLzhUpperTable[static_cast<std::size_t>(value)];
    codes[entry.upper] = {static_cast<std::uint8_t>(value), entry.length};
  }
  return codes;
}
inline constexpr std::array<CrLzhUpperCode, 64> CrLzhUpperCodes = makeCrLzhUpperCodes();

}  // namespace codecs
