// The LZH member header, levels 0, 1 and 2, and the walk over an archive.
//
// An LZH archive is a sequence of members, each a header and then exactly
// its packed data, ended by a 0 byte (often missing, or followed by 1A
// padding). The method id "-lh1-" sits at offset 2 of every level and the
// level byte at offset 20. All integers are little-endian.
//
//   level 0   H (1), sum (1), method (5), packed (4), original (4),
//             DOS time (2), DOS date (2), attribute (1), level 0 (1),
//             name length n (1), name (n), [CRC (2), [OS id, extension]]
//             H counts from offset 2, so the header is H + 2 bytes; the
//             CRC is there only when H >= 22 + n.
//   level 1   as level 0 up to the name, then CRC (2), OS id (1) and the
//             size of the first extended header (2) as the base header's
//             last two bytes; the packed field counts the extended
//             headers and the data together.
//   level 2   total header size (2), method (5), packed (4), original (4),
//             Unix time (4), reserved (1), level 2 (1), CRC (2), OS id (1),
//             size of the first extended header (2): 26 bytes, then the
//             extended headers; no sum.
//
// An extended header of size s is a type byte, s - 3 bytes of contents and
// the size of the next one (0 ends the chain). Types read here: 00 header
// CRC, 01 name, 02 directory (components ended by FF), 40 attribute; the
// others are skipped by their size.
//
// parseLzhHeader is pure: it takes the bytes from a header's first byte on
// and answers what they hold. LzhWalk and findLzhStart read the archive
// through a callback, so that neither calls the operating system, and
// trust no length in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class LzhMethod { Lh0, Lh1, Lh4, Lh5, Lh6, Lh7, Directory, Other };

enum class LzhFault {
  None,
  End,           // a 0 byte where the next header would start: the archive's end
  NotHeader,     // no method id's dashes at offsets 2 and 6 (padding, junk)
  Truncated,     // the bytes end inside the header
  BadChecksum,   // the sum of a level 0 or 1 base header differs from its byte 1
  BadSize,       // a header size below its level's least, a name or an extended
                 // header past the header's end, or extended headers longer
                 // than a level 1 member's packed field
  UnknownLevel,  // a level byte above 2
};

// A level 0 header is at least this long (a name of no bytes and no CRC);
// so is every header a walk still looks for.
inline constexpr std::size_t LzhLeastHeader = 22;
inline constexpr std::size_t LzhLevel2Base = 26;
// No header of any level is longer: a level 2 header states its size in 16
// bits, a level 0 or 1 base header in 8. Extended headers that run on past
// it are damage.
inline constexpr std::size_t LzhLongestHeader = 65536 + 512;

struct LzhHeader {
  std::array<char, 5> methodId{};     // as stored, e.g. "-lh1-"
  LzhMethod method = LzhMethod::Other;
  int level = 0;
  std::uint64_t packedSize = 0;       // data bytes after the header
  std::uint64_t originalSize = 0;
  // The DOS stamp: as stored at levels 0 and 1 (impossible dates
  // included); at level 2 the Unix time in UTC, or 0 and 0 outside the
  // years DOS can hold.
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  bool hasUnixTime = false;           // level 2
  std::uint32_t unixTime = 0;
  bool hasCrc = false;                // false: a level 0 header without the field
  std::uint16_t crc = 0;              // CRC-16 of the unpacked data
  // Extended header 00, checked over the whole header with its own two
  // bytes as zero. A wrong one is damage worth a warning, not a reason to
  // lose the member: its sizes passed every other check.
  bool hasHeaderCrc = false;
  bool headerCrcWrong = false;
  std::uint16_t headerCrc = 0;
  unsigned char osId = 0;             // 'M', 'U', ...; 0 where the header has none
  std::uint8_t attribute = 0;         // byte 19, or extended header 40
  std::size_t baseSize = 0;           // H + 2 at levels 0 and 1; the stated total at level 2
  std::size_t dataOffset = 0;         // from the header's first byte to the data
  // The stored name, joined to the directory of extended header 02 with
  // '/', every FF byte made '/'. A name is what comes before a 0 byte in
  // it; a letter after the 0 is the file type of the Commodore ports.
  std::string path;
  char fileType = 0;

  std::string_view methodText() const { return {methodId.data(), methodId.size()}; }
};

// The method a 5-byte id names.
LzhMethod lzhMethodOf(std::string_view id);
// True when the bytes at offset 2 look like a method id: "-l", two letters
// or digits, "-".
bool lzhMethodIdAt(std::span<const unsigned char> bytes);

LzhFault parseLzhHeader(std::span<const unsigned char> bytes, LzhHeader& header);

// The DOS date and time of a Unix time, in UTC; false (both 0) before 1980
// or after 2107.
bool dosStampOfUnixTime(std::uint32_t seconds, std::uint16_t& date, std::uint16_t& time);

// Reads up to into.size() bytes at offset into into; answers how many (0 at
// or past the end, fewer near it).
using LzhReadAt = std::function<std::size_t(std::uint64_t offset, std::span<unsigned char> into)>;

// One member as the walk finds it: offsets from the file's start.
struct LzhMember {
  LzhHeader header;
  std::uint64_t headerOffset = 0;
  std::uint64_t dataOffset = 0;
  bool cutShort = false;   // its data runs past the file's end
};

enum class LzhStop {
  Walking,
  EndMarker,   // the 0 byte
  FileEnd,     // the file ended where a header would start
  Padding,     // bytes that are no header (1A padding, junk) where one would start
  CutShort,    // the last member's data ran past the file's end
  Fault,       // a damaged header: fault() says how
};

// The members one by one from a first header's offset.
class LzhWalk {
 public:
  explicit LzhWalk(LzhReadAt readAt, std::uint64_t start = 0);
  // The next member, or false once the walk has stopped.
  bool next(LzhMember& member);
  LzhStop stop() const { return stop_; }
  LzhFault fault() const { return fault_; }
  // Where the next header would start; after a stop, where it stopped.
  std::uint64_t offset() const { return offset_; }

 private:
  LzhReadAt readAt_;
  std::uint64_t offset_;
  LzhStop stop_ = LzhStop::Walking;
  LzhFault fault_ = LzhFault::None;
  std::unique_ptr<std::array<unsigned char, LzhLongestHeader>> buffer_;
};

// How far into a self-extracting program the first header is looked for.
// The stubs seen put it at 1,263 to 3,721 bytes; 64 KiB leaves room for
// larger ones.
inline constexpr std::uint64_t LzhStubSearch = 65536;

// The offset of the first header of an archive, or of one that follows a
// program stub: the first place from offset 0 where a method id sits at 2,
// the level is 0, 1 or 2, and the whole header parses (at levels 0 and 1
// with its sum right; at level 2, which has none, with a header CRC that is
// there and right). Nothing when no header starts within LzhStubSearch.
std::optional<std::uint64_t> findLzhStart(const LzhReadAt& readAt);
