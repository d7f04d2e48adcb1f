// Reading an archive's fields: little-endian words, and bytes at a place
// in the file that may lie anywhere, past its end included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dos.h"

namespace archive {

inline std::uint16_t word16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

inline std::uint32_t word32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Up to count bytes from at; 0 when at is no place in the file.
inline long readAt(dos::Handle file, std::int64_t at, unsigned char* bytes, std::size_t count) {
  if (at < 0 || dos::seekFile(file, 0, at) != at) return 0;
  return dos::readFile(file, bytes, count);
}

}  // namespace archive
