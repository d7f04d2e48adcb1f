// Reading member headers, and the texts and figures of the listing.
#include <algorithm>
#include <cstring>

#include "arc/arc_format.h"
#include "arc/member_list.h"
#include "console/errors.h"

namespace {

std::uint16_t word16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t word32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

std::string_view storedName(const ArcHeader& header) {
  return std::string_view(header.name, strnlen(header.name, ArcNameField));
}

const char* stowageName(int method) { return memberMethod(method).stowage; }
const char* stowageName(ArchiveKind kind, int method) { return memberMethod(kind, method).stowage; }

bool plausibleArcHeader(std::span<const unsigned char> bytes, std::int64_t roomAfter) {
  if (bytes.size() < static_cast<std::size_t>(ArcHeaderSize) || bytes[0] != ArcMarker) return false;
  if (bytes[1] < 1 || bytes[1] > ArcHighestMethod) return false;
  const std::span<const unsigned char> name = bytes.subspan(2, ArcNameField);
  if (std::find(name.begin(), name.end(), 0) == name.end()) return false;
  return static_cast<std::int64_t>(word32(bytes.data() + 2 + ArcPackedSizeAt)) <= roomAfter;
}

void parseArcHeader(const unsigned char* rest, std::int8_t method, ArcHeader& header) {
  header.method = method;
  std::memcpy(header.name, rest, ArcNameField);
  header.packedSize = word32(rest + ArcPackedSizeAt);
  header.date = word16(rest + ArcDateAt);
  header.time = word16(rest + ArcTimeAt);
  header.crc = word16(rest + ArcCrcAt);
  header.length = word32(rest + ArcLengthAt);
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
