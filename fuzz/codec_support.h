// What the fuzz targets of the codecs share. They link the codec library
// alone: no drive, no console, no TransferBuffer. Their inputs are bytes in
// memory, read whole or through the unpleasant input of the tests
// (tests/support/unpleasant_input.h), and checks end the run as a crash so
// that libFuzzer keeps the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/unpleasant_input.h"

namespace fuzz {

// Prints the message on standard error and aborts.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define FUZZ_CHECK(condition, ...)               \
  do {                                           \
    if (!(condition)) ::fuzz::fail(__VA_ARGS__); \
  } while (0)

// CRC-16/ARC computed bit by bit, and the 16-bit sum of the SQ format: the
// checks the targets compare the program's figures with.
std::uint16_t crc16(std::string_view bytes);
std::uint16_t sum16(std::string_view bytes);

// The input of the member targets: a method selector, the header's
// unpacked length and CRC, then the packed data.
//
//   offset  size  field
//   0       1     method: the byte modulo 13; 12 stands for 0x85 (unknown)
//   1       4     unpacked length
//   5       2     CRC-16
//   7       ...   packed data
struct MemberInput {
  int method = 0;
  std::uint32_t length = 0;
  std::uint16_t crc = 0;
  const std::uint8_t* packed = nullptr;
  std::size_t packedSize = 0;
};
inline constexpr std::size_t MemberInputHeader = 7;
// False when the input is too short to hold the fields.
bool parseMemberInput(const std::uint8_t* data, std::size_t size, MemberInput& out);

// Little-endian fields of fuzz input.
inline std::uint32_t get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint16_t get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

// The file of the squeeze targets: when bit 0 of the first byte is clear,
// the rest of the input as it stands; when set, the next two bytes
// (little-endian) plus one are a repeat count, and the file is the rest
// repeated that many times while it stays within largest bytes.
std::string repeatedFile(const std::uint8_t* data, std::size_t size, std::size_t largest);

// The feed of an input: the unpleasant input when bit 0 of choice is set,
// else the bytes whole.
inline testsupport::Feed feedOf(unsigned choice) {
  return (choice & 1) != 0 ? testsupport::Feed::Unpleasant : testsupport::Feed::Whole;
}

}  // namespace fuzz
