// What the codec fuzz targets share (see codec_support.h).
#include "codec_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

void fail(const char* format, ...) {
  std::fprintf(stderr, "\n== fuzz check failed: ");
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fprintf(stderr, "\n");
  std::fflush(stderr);
  abort();
}

bool parseMemberInput(const std::uint8_t* data, std::size_t size, MemberInput& out) {
  // Exactly seven bytes pass, leaving an empty packed part. The result points into data, which
  // must outlive it.
  if (size < MemberInputHeader) return false;
  // Methods 0 to 11 (10 and 11 the PAK family's), and 85h for one that
  // reads as negative.
  const int selector = data[0] % 13;
  out.method = selector == 12 ? 0x85 : selector;
  out.length = get32(data + 1);
  out.crc = get16(data + 5);
  out.packed = data + MemberInputHeader;
  out.packedSize = size - MemberInputHeader;
  return true;
}

// Bits are taken lowest first from a zero start, so empty input gives 0 and the single byte 01h
// gives C0C1h.
std::uint16_t crc16(std::string_view bytes) {
  unsigned crc = 0;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
  }
  return static_cast<std::uint16_t>(crc);
}

std::uint16_t sum16(std::string_view bytes) {
  unsigned sum = 0;
  for (unsigned char byte : bytes) sum += byte;
  // The cast keeps the sum modulo 65536: 258 bytes of FFh add up to 65790 and give 254.
  return static_cast<std::uint16_t>(sum);
}

std::string repeatedFile(const std::uint8_t* data, std::size_t size, std::size_t largest) {
  if (size == 0) return {};
  // Inputs of one or two bytes cannot hold a count and come here whatever bit 0 says.
  if ((data[0] & 1) == 0 || size < 3) return std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t repeats = get16(data + 1) + 1u;
  const std::string piece(reinterpret_cast<const char*>(data + 3), size - 3);
  std::string file;
  // Only whole pieces are added: 10 bytes under a limit of 25 stop at 20, and a piece above the
  // limit gives an empty file.
  for (std::size_t i = 0; i < repeats && !piece.empty() && file.size() + piece.size() <= largest; ++i) file += piece;
  return file;
}

}  // namespace fuzz
