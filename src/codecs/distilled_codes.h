// The fixed code of a distilled member (ARC method 11) for the top six bits
// of a match distance, and the number of low bits sent plainly after it,
// which grows with the bytes the member has produced.
#pragma once

#include <array>
#include <cstdint>

namespace codecs {

struct DistilledTopCode {
  std::uint8_t length;   // bits
  std::uint8_t value;    // the first bit read is bit 0
};

inline constexpr std::array<DistilledTopCode, 64> DistilledTopCodes = {{
    {3, 0x00}, {4, 0x02}, {4, 0x04}, {4, 0x0C}, {5, 0x01}, {5, 0x06}, {5, 0x0A}, {5, 0x0E},
    {5, 0x11}, {5, 0x16}, {5, 0x1A}, {5, 0x1E}, {6, 0x05}, {6, 0x09}, {6, 0x0D}, {6, 0x15},
    {6, 0x19}, {6, 0x1D}, {6, 0x25}, {6, 0x29}, {6, 0x2D}, {6, 0x35}, {6, 0x39}, {6, 0x3D},
    {7, 0x03}, {7, 0x07}, {7, 0x0B}, {7, 0x13}, {7, 0x17}, {7, 0x1B}, {7, 0x23}, {7, 0x27},
    {7, 0x2B}, {7, 0x33}, {7, 0x37}, {7, 0x3B}, {7, 0x43}, {7, 0x47}, {7, 0x4B}, {7, 0x53},
    {7, 0x57}, {7, 0x5B}, {7, 0x63}, {7, 0x67}, {7, 0x6B}, {7, 0x73}, {7, 0x77}, {7, 0x7B},
    {8, 0x0F}, {8, 0x1F}, {8, 0x2F}, {8, 0x3F}, {8, 0x4F}, {8, 0x5F}, {8, 0x6F}, {8, 0x7F},
    {8, 0x8F}, {8, 0x9F}, {8, 0xAF}, {8, 0xBF}, {8, 0xCF}, {8, 0xDF}, {8, 0xEF}, {8, 0xFF},
}};
inline constexpr int DistilledTopBits = 8;   // the longest top code

// For every pattern of the next eight bits, the top part it starts with
// and that code's length; a length of 0 where no code matches (which a
// complete code never leaves).
struct DistilledTopEntry {
  std::uint8_t top = 0;
  std::uint8_t length = 0;
};
constexpr std::array<DistilledTopEntry, 256> makeDistilledTopTable() {
  std::array<DistilledTopEntry, 256> table{};
  for (unsigned top = 0; top < DistilledTopCodes.size(); ++top) {
    const DistilledTopCode code = DistilledTopCodes[top];
    for (unsigned high = 0; high < (1u << (DistilledTopBits - code.length)); ++high) {
      DistilledTopEntry& entry = table[code.value | (high << code.length)];
      entry.top = static_cast<std::uint8_t>(top);
      entry.length = code.length;
    }
  }
  return table;
}
inline constexpr std::array<DistilledTopEntry, 256> DistilledTopTable = makeDistilledTopTable();

// The low bits after the top part once the member has produced at least
// DistilledLowBitsFrom[e] bytes (and fewer than the next figure): e.
inline constexpr int DistilledMostLowBits = 7;
inline constexpr std::array<std::uint32_t, 8> DistilledLowBitsFrom = {0, 4, 68, 196, 452, 964, 1988, 4036};

constexpr int distilledLowBits(std::uint64_t produced) {
  // All but the first 4 KB of a member take the most.
  if (produced >= DistilledLowBitsFrom[DistilledMostLowBits]) return DistilledMostLowBits;
  int bits = 0;
  while (bits < DistilledMostLowBits && produced >= DistilledLowBitsFrom[bits + 1]) ++bits;
  return bits;
}

}  // namespace codecs
