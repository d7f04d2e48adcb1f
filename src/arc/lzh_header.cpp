// The LZH header parser, the walk over an archive and the search past a
// self-extractor's program stub.
#include "arc/lzh_header.h"

#include <algorithm>
#include <chrono>

#include "codecs/crc16.h"

namespace {

constexpr unsigned char PathSeparator = 0xFF;

unsigned word16(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<unsigned>(b[at] | (b[at + 1] << 8));
}
std::uint32_t word32(std::span<const unsigned char> b, std::size_t at) {
  return static_cast<std::uint32_t>(word16(b, at)) | (static_cast<std::uint32_t>(word16(b, at + 2)) << 16);
}

bool letterOrDigit(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Bytes of a name or directory as path text: FF is a separator.
void appendPathText(std::string& out, std::span<const unsigned char> bytes) {
  for (const unsigned char c : bytes) out += c == PathSeparator ? '/' : static_cast<char>(c);
}

// What the extended headers said.
struct Extended {
  std::span<const unsigned char> name;
  std::span<const unsigned char> directory;
  bool hasName = false;
  std::optional<std::uint8_t> attribute;
  std::size_t crcAt = 0;   // offset of the header CRC from the header's start, 0: none
  std::size_t end = 0;     // where the chain ends
};

// The chain of extended headers from `at`, whose first size is `size`:
// each must be at least 3 bytes and lie within the bytes and within
// LzhLongestHeader.
LzhFault readExtended(std::span<const unsigned char> bytes, std::size_t at, std::size_t size, Extended& ext) {
  while (size != 0) {
    if (size < 3 || at + size > LzhLongestHeader) return LzhFault::BadSize;
    if (at + size > bytes.size()) return LzhFault::Truncated;
    const auto contents = bytes.subspan(at + 1, size - 3);
    switch (bytes[at]) {
      case 0x00:
        if (contents.size() >= 2) ext.crcAt = at + 1;
        break;
      case 0x01:
        ext.name = contents;
        ext.hasName = true;
        break;
      case 0x02:
        ext.directory = contents;
        break;
      case 0x40:
        if (!contents.empty()) ext.attribute = contents[0];
        break;
      default:
        break;   // comments, Unix and Windows fields: not needed here
    }
    at += size;
    size = word16(bytes, at - 2);
  }
  ext.end = at;
  return LzhFault::None;
}

// The name (cut at a 0 byte, whose next byte is the file type) after the
// directory.
void storePath(LzhHeader& header, std::span<const unsigned char> directory, std::span<const unsigned char> name) {
  header.path.clear();
  header.fileType = 0;
  appendPathText(header.path, directory);
  if (!header.path.empty() && header.path.back() != '/' && !name.empty()) header.path += '/';
  const auto nul = std::find(name.begin(), name.end(), 0);
  if (nul != name.end()) {
    if (nul + 1 != name.end()) header.fileType = static_cast<char>(nul[1]);
    name = name.first(static_cast<std::size_t>(nul - name.begin()));
  }
  appendPathText(header.path, name);
}

void checkHeaderCrc(std::span<const unsigned char> bytes, std::size_t end, std::size_t crcAt, LzhHeader& header) {
  if (crcAt == 0) return;
  header.hasHeaderCrc = true;
  header.headerCrc = static_cast<std::uint16_t>(word16(bytes, crcAt));
  static constexpr std::array<unsigned char, 2> zeros{};
  std::uint16_t crc = codecs::crc16Update(0, bytes.data(), crcAt);
  crc = codecs::crc16Update(crc, zeros.data(), zeros.size());
  crc = codecs::crc16Update(crc, bytes.data() + crcAt + 2, end - crcAt - 2);
  header.headerCrcWrong = crc != header.headerCrc;
}

unsigned char byteSum(std::span<const unsigned char> bytes) {
  unsigned sum = 0;
  for (const unsigned char c : bytes) sum += c;
  return static_cast<unsigned char>(sum);
}

// Levels 0 and 1 share the base header up to the name, and its sum.
LzhFault parseLevel01(std::span<const unsigned char> bytes, LzhHeader& header) {
  const std::size_t h = bytes[0];
  const std::size_t n = bytes[21];
  const std::size_t least = header.level == 0 ? 20 + n : 25 + n;
  if (h < least) return LzhFault::BadSize;
  if (bytes.size() < h + 2) return LzhFault::Truncated;
  if (byteSum(bytes.subspan(2, h)) != bytes[1]) return LzhFault::BadChecksum;
  header.baseSize = h + 2;
  header.date = static_cast<std::uint16_t>(word16(bytes, 17));
  header.time = static_cast<std::uint16_t>(word16(bytes, 15));
  header.attribute = bytes[19];
  header.originalSize = word32(bytes, 11);
  const auto name = bytes.subspan(22, n);
  if (header.level == 0) {
    header.hasCrc = h >= 22 + n;
    if (header.hasCrc) header.crc = static_cast<std::uint16_t>(word16(bytes, 22 + n));
    if (h > 22 + n) header.osId = bytes[24 + n];
    header.packedSize = word32(bytes, 7);
    header.dataOffset = header.baseSize;
    storePath(header, {}, name);
    return LzhFault::None;
  }
  header.hasCrc = true;
  header.crc = static_cast<std::uint16_t>(word16(bytes, 22 + n));
  header.osId = bytes[24 + n];
  Extended ext;
  const LzhFault chain = readExtended(bytes, header.baseSize, word16(bytes, h), ext);
  if (chain != LzhFault::None) return chain;
  // The packed field counts the extended headers too.
  const std::uint32_t packedField = word32(bytes, 7);
  const std::size_t extendedBytes = ext.end - header.baseSize;
  if (extendedBytes > packedField) return LzhFault::BadSize;
  header.packedSize = packedField - extendedBytes;
  header.dataOffset = ext.end;
  if (ext.attribute) header.attribute = *ext.attribute;
  storePath(header, ext.directory, ext.hasName ? ext.name : name);
  checkHeaderCrc(bytes, ext.end, ext.crcAt, header);
  return LzhFault::None;
}

// One writer states a total 2 bytes short of where its extended headers
// end; its data starts at the chain's end. A chain that runs further past
// the total is damage.
constexpr std::size_t Level2Overrun = 2;

LzhFault parseLevel2(std::span<const unsigned char> bytes, LzhHeader& header) {
  if (bytes.size() < LzhLevel2Base) return LzhFault::Truncated;
  const std::size_t total = word16(bytes, 0);
  if (total < LzhLevel2Base) return LzhFault::BadSize;
  header.baseSize = total;
  header.packedSize = word32(bytes, 7);
  header.originalSize = word32(bytes, 11);
  header.unixTime = word32(bytes, 15);
  header.hasUnixTime = true;
  dosStampOfUnixTime(header.unixTime, header.date, header.time);
  header.attribute = bytes[19];
  header.hasCrc = true;
  header.crc = static_cast<std::uint16_t>(word16(bytes, 21));
  header.osId = bytes[23];
  Extended ext;
  const LzhFault chain = readExtended(bytes, LzhLevel2Base, word16(bytes, 24), ext);
  if (chain != LzhFault::None) return chain;
  if (ext.end > total + Level2Overrun) return LzhFault::BadSize;
  header.dataOffset = std::max(total, ext.end);
  if (bytes.size() < header.dataOffset) return LzhFault::Truncated;
  if (ext.attribute) header.attribute = *ext.attribute;
  storePath(header, ext.directory, ext.name);
  checkHeaderCrc(bytes, header.dataOffset, ext.crcAt, header);
  return LzhFault::None;
}

}  // namespace

LzhMethod lzhMethodOf(std::string_view id) {
  struct Known {
    std::string_view id;
    LzhMethod method;
  };
  static constexpr std::array<Known, 7> known{{{"-lh0-", LzhMethod::Lh0},
                                               {"-lh1-", LzhMethod::Lh1},
                                               {"-lh4-", LzhMethod::Lh4},
                                               {"-lh5-", LzhMethod::Lh5},
                                               {"-lh6-", LzhMethod::Lh6},
                                               {"-lh7-", LzhMethod::Lh7},
                                               {"-lhd-", LzhMethod::Directory}}};
  for (const Known& k : known)
    if (k.id == id) return k.method;
  return LzhMethod::Other;
}

bool lzhMethodIdAt(std::span<const unsigned char> bytes) {
  return bytes.size() >= 7 && bytes[2] == '-' && bytes[3] == 'l' && letterOrDigit(bytes[4]) &&
         letterOrDigit(bytes[5]) && bytes[6] == '-';
}

LzhFault parseLzhHeader(std::span<const unsigned char> bytes, LzhHeader& header) {
  header = LzhHeader{};
  if (bytes.empty()) return LzhFault::Truncated;
  // Dashes at 2 and 6 make a header; a level 2 header whose size has a
  // low byte of 0 starts with 0 too, and its level byte tells it from the
  // end.
  const bool dashes = bytes.size() > 2 && bytes[2] == '-' && (bytes.size() < 7 || bytes[6] == '-');
  if (bytes[0] == 0 && !(dashes && bytes.size() > 20 && bytes[20] == 2)) return LzhFault::End;
  // Two bytes, or bytes without the dashes, are padding or junk.
  if (!dashes) return LzhFault::NotHeader;
  if (bytes.size() < LzhLeastHeader) return LzhFault::Truncated;
  std::copy_n(bytes.begin() + 2, header.methodId.size(), header.methodId.begin());
  header.method = lzhMethodOf(header.methodText());
  header.level = bytes[20];
  switch (header.level) {
    case 0:
    case 1:
      return parseLevel01(bytes, header);
    case 2:
      return parseLevel2(bytes, header);
    default:
      return LzhFault::UnknownLevel;
  }
}

bool dosStampOfUnixTime(std::uint32_t seconds, std::uint16_t& date, std::uint16_t& time) {
  using namespace std::chrono;
  date = 0;
  time = 0;
  const sys_seconds stamp{std::chrono::seconds{seconds}};
  const sys_days day = floor<days>(stamp);
  const year_month_day ymd{day};
  const int y = static_cast<int>(ymd.year());
  if (y < 1980 || y > 2107) return false;
  const hh_mm_ss clock{stamp - day};
  date = static_cast<std::uint16_t>(((y - 1980) << 9) | (static_cast<unsigned>(ymd.month()) << 5) |
                                    static_cast<unsigned>(ymd.day()));
  time = static_cast<std::uint16_t>((clock.hours().count() << 11) | (clock.minutes().count() << 5) |
                                    (clock.seconds().count() / 2));
  return true;
}

LzhWalk::LzhWalk(LzhReadAt readAt, std::uint64_t start)
    : readAt_(std::move(readAt)), offset_(start), buffer_(std::make_unique<std::array<unsigned char, LzhLongestHeader>>()) {}

bool LzhWalk::next(LzhMember& member) {
  if (stop_ != LzhStop::Walking) return false;
  // Most headers are short: a first read of a few hundred bytes, and the
  // whole room only when they end inside it.
  constexpr std::size_t FirstRead = 1024;
  const std::span<unsigned char> room(*buffer_);
  const auto readHead = [&](std::span<unsigned char> into) { return std::min(readAt_(offset_, into), into.size()); };
  std::size_t got = readHead(room.first(FirstRead));
  if (got == 0) {
    stop_ = LzhStop::FileEnd;
    return false;
  }
  LzhFault fault = parseLzhHeader(room.first(got), member.header);
  if (fault == LzhFault::Truncated && got == FirstRead) {
    got = readHead(room);
    fault = parseLzhHeader(room.first(got), member.header);
  }
  switch (fault) {
    case LzhFault::None:
      break;
    case LzhFault::End:
      stop_ = LzhStop::EndMarker;
      return false;
    case LzhFault::NotHeader:
      stop_ = LzhStop::Padding;
      return false;
    default:
      stop_ = LzhStop::Fault;
      fault_ = fault;
      return false;
  }
  member.headerOffset = offset_;
  member.dataOffset = offset_ + member.header.dataOffset;
  const std::uint64_t packed = member.header.packedSize;
  member.cutShort = false;
  if (packed != 0) {
    unsigned char last = 0;
    member.cutShort = readAt_(member.dataOffset + packed - 1, {&last, 1}) != 1;
  }
  offset_ = member.dataOffset + packed;
  if (member.cutShort) stop_ = LzhStop::CutShort;
  return true;
}

std::optional<std::uint64_t> findLzhStart(const LzhReadAt& readAt) {
  // Blocks that overlap by a longest header, so that a header across a
  // block's end is seen whole in the next.
  constexpr std::size_t Block = 4096;
  auto buffer = std::make_unique<std::array<unsigned char, Block + LzhLongestHeader>>();
  LzhHeader header;
  for (std::uint64_t base = 0; base < LzhStubSearch; base += Block) {
    const std::size_t got = std::min(readAt(base, *buffer), buffer->size());
    const std::span<const unsigned char> bytes(buffer->data(), got);
    for (std::size_t i = 0; i < Block && i + LzhLeastHeader <= got; ++i) {
      const auto at = bytes.subspan(i);
      if (!lzhMethodIdAt(at) || at[20] > 2) continue;
      if (parseLzhHeader(at, header) != LzhFault::None) continue;
      if (header.level == 2 && (!header.hasHeaderCrc || header.headerCrcWrong)) continue;
      return base + i;
    }
    if (got <= Block) break;
  }
  return std::nullopt;
}
