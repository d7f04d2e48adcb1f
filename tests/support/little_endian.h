// Little-endian words as the DOS formats store them (archive headers, SQ
// node tables), for the files the tests and benchmarks build by hand and
// the tests read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace support {

inline void putWord(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

inline void putLong(std::string& out, std::uint32_t value) {
  putWord(out, value & 0xFFFF);
  putWord(out, value >> 16);
}

// Overwrites the long at offset at, as a header's size field is patched
// after the fact.
inline void setLong(std::string& out, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The word and the long at offset at (the caller has checked the length).
inline unsigned getWord(std::string_view in, std::size_t at) {
  return static_cast<unsigned>(static_cast<unsigned char>(in[at])) |
         static_cast<unsigned>(static_cast<unsigned char>(in[at + 1])) << 8;
}

inline std::uint32_t getLong(std::string_view in, std::size_t at) {
  return getWord(in, at) | static_cast<std::uint32_t>(getWord(in, at + 2)) << 16;
}

}  // namespace support
