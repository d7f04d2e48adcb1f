// Little-endian words as the DOS formats store them (archive headers, SQ
// node tables), for the files the tests and benchmarks build by hand.
#pragma once

#include <cstdint>
#include <string>

namespace support {

inline void putWord(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

inline void putLong(std::string& out, std::uint32_t value) {
  putWord(out, value & 0xFFFF);
  putWord(out, value >> 16);
}

}  // namespace support
