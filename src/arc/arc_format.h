// The ARC member header.
//
// An archive is a sequence of members, each a 29-byte header followed at
// once by the member's packed data. All multi-byte fields are little-endian.
//
//   offset  size  field
//        0     1  marker, always 0x1A
//        1     1  method; 0 marks the end of the archive (then only these
//                 two bytes are present)
//        2    13  member name "NAME.EXT", ended by a NUL within the field
//       15     4  packed size: data bytes that follow the header
//       19     2  DOS date
//       21     2  DOS time
//       23     2  CRC-16 of the unpacked data
//       25     4  unpacked length
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "arc/member_methods.h"

inline constexpr unsigned char ArcMarker = 0x1A;
inline constexpr int ArcHeaderSize = 29;    // marker, method and 27 bytes
inline constexpr int ArcHeaderRest = 27;    // the bytes after marker and method
inline constexpr int ArcNameField = 13;
inline constexpr int ArcPackedSizeAt = 13;  // offsets within the 27 bytes
inline constexpr int ArcDateAt = 17;
inline constexpr int ArcTimeAt = 19;
inline constexpr int ArcCrcAt = 21;
inline constexpr int ArcLengthAt = 23;
inline constexpr int ArcMaxMembers = 128;
inline constexpr int ArcParkSlot = 896;     // where records 0..127 wait while zoomed

struct ArcHeader {
  char name[13];                // as stored; NUL-terminated only when shorter than 13
  std::uint32_t packedSize;
  std::uint16_t date;
  std::uint16_t time;
  std::uint16_t crc;
  std::uint32_t length;
  std::int8_t method;           // signed, as the header reader tests it
};

// The member name as stored: up to its first NUL, at most 13 bytes.
std::string_view storedName(const ArcHeader& header);
// The stowage text of the listing, from the method table (of the kind).
const char* stowageName(int method);
const char* stowageName(ArchiveKind kind, int method);
// True when bytes (at least a header's worth) start a header that a damaged
// archive can be searched for, or a file of any name recognised by: the
// marker, a method from 1 to the highest, a name that ends with a NUL
// within its 13 bytes, and a packed size within roomAfter, the bytes of the
// file after the header.
bool plausibleArcHeader(std::span<const unsigned char> bytes, std::int64_t roomAfter);
// The saved percentage of the listing's SF column.
long savedPercent(std::int64_t length, std::int64_t packedSize);
