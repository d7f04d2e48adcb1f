// The ARC member header.
#pragma once

#include <cstdint>

inline constexpr unsigned char ArcMarker = 0x1A;
inline constexpr int ArcHeaderSize = 29;    // marker, method and 27 bytes
inline constexpr int ArcMaxMembers = 128;
inline constexpr int ArcParkSlot = 896;     // where records 0..127 wait while zoomed

struct ArcHeader {
  char name[13];
  std::uint32_t packedSize;
  std::uint16_t date;
  std::uint16_t time;
  std::uint16_t crc;
  std::uint32_t length;
  std::int8_t method;
};

const char* stowageName(int method);
