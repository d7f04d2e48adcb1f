// Reading member headers, and the texts and figures of the listing.
#include <array>
#include <cstring>

#include "arc/arc_format.h"
#include "arc/member_list.h"
#include "console/errors.h"

namespace {

constexpr std::array<const char*, 10> StowageNames = {
    "Unknown!", "   --   ", "   --   ", " Packed ", "Squeezed",
    "crunched", "crunched", "crunched", "Crunched", "Squashed",
};

std::uint16_t word16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t word32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::string_view storedName(const ArcHeader& header) {
  return std::string_view(header.name, strnlen(header.name, ArcNameField));
}

const char* stowageName(int method) {
  if (method < 1 || method > ArcHighestMethod) return StowageNames[0];
  return StowageNames[static_cast<std::size_t>(method)];
}

// A length of 0 saves 100 %; a member that grew gives a negative figure.
// Lengths and sizes are unsigned 32-bit fields (the totals are sums of
// them), so everything is taken in 64 bits: a member of 2 GB or more is not
// listed as saving 100 %, and a damaged header with a huge packed size
// against a tiny length shows its true (very negative) figure.
long savedPercent(std::int64_t length, std::int64_t packedSize) {
  if (length <= 0) return 100;
  return static_cast<long>(100 - (packedSize * 100) / length);
}

int readArcHeader(dos::Handle archive, ArcHeader& header) {
  unsigned char start[2];
  if (dos::readFile(archive, start, 2) < 2) return 0;
  if (start[0] != ArcMarker) {
    warn(Message::NotAnArchive);
    return 0;
  }
  // The method byte is signed: 0x80..0xFF pass the version test as negative
  // numbers and are listed as unknown.
  const auto method = static_cast<std::int8_t>(start[1]);
  if (method > ArcHighestMethod) {
    warn(Message::UnknownVersion, static_cast<int>(method));
    return 0;
  }
  if (method == 0) return 0;
  header.method = method;
  unsigned char rest[ArcHeaderRest];
  if (dos::readFile(archive, rest, ArcHeaderRest) < ArcHeaderRest) return 0;
  std::memcpy(header.name, rest, ArcNameField);
  header.packedSize = word32(rest + ArcPackedSizeAt);
  header.date = word16(rest + ArcDateAt);
  header.time = word16(rest + ArcTimeAt);
  header.crc = word16(rest + ArcCrcAt);
  header.length = word32(rest + ArcLengthAt);
  return 1;
}
