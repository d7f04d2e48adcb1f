// The SQ squeezed-file format: header, node table, bit stream, trailer.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t SqMagic = 0xFF76;
inline constexpr std::uint16_t SqTrailerMarker = 0xFF77;
inline constexpr int RepeatMarker = 0x90;
inline constexpr int EndSymbol = 256;
inline constexpr int SymbolCount = 257;
inline constexpr int MaxNodes = 257;     // node table entries a reader accepts
inline constexpr int MaxCodeLength = 16;

// The caller's work area of the decoder: the stored name and the node table.
struct SqWorkArea {
  char name[14];
  std::int16_t nodes[MaxNodes][2];   // left, right, as stored
};
struct SqueezedInfo {
  const char* storedName = nullptr;
  std::uint16_t storedChecksum = 0;
};
