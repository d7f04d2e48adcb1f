// The member list, the walk over damaged parts and the records after the
// end marker, and the listing table.
#include "arc/member_list.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "console/console.h"
#include "console/date_time.h"
#include "console/errors.h"

namespace {

// The records that follow the end marker: FE, a type, then (for every type
// but the end) a member number and a data length.
constexpr unsigned char RecordMark = 0xFE;
constexpr unsigned char RecordEnd = 0;
constexpr unsigned char RecordRemark = 1;
constexpr int RecordHeaderSize = 8;
// More than a screenful of comment is only scrolled past: what is kept of
// it is bounded.
constexpr std::uint32_t CommentKept = 16 * 1024;

std::uint32_t word32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

long readAt(dos::Handle archive, std::int64_t at, unsigned char* bytes, std::size_t count) {
  if (dos::seekFile(archive, 0, at) != at) return 0;
  return dos::readFile(archive, bytes, count);
}

// The position of the next plausible header after from, or -1 when the
// file holds none.
std::int64_t searchHeader(dos::Handle archive, std::int64_t from, std::int64_t fileSize) {
  // Each window overlaps the next by a header less one byte, so that no
  // header is cut in two.
  std::array<unsigned char, 4096 + ArcHeaderSize - 1> window;
  for (std::int64_t at = from; at + ArcHeaderSize <= fileSize; at += 4096) {
    const long got = readAt(archive, at, window.data(), window.size());
    if (got < ArcHeaderSize) return -1;
    for (long i = 0; i + ArcHeaderSize <= got; ++i) {
      if (window[static_cast<std::size_t>(i)] != ArcMarker) continue;
      const std::span<const unsigned char> bytes(window.data() + i, static_cast<std::size_t>(got - i));
      if (plausibleArcHeader(bytes, fileSize - (at + i + ArcHeaderSize))) return at + i;
    }
  }
  return -1;
}

// The records after the end marker at at: the archive's remark is kept,
// member remarks, paths and every other type are passed over. Anything
// that does not start with the record mark is no record.
void readRecords(dos::Handle archive, std::int64_t at, std::int64_t fileSize, MemberList& list) {
  for (;;) {
    unsigned char head[RecordHeaderSize];
    const long got = readAt(archive, at, head, sizeof head);
    if (got < 2 || head[0] != RecordMark || head[1] == RecordEnd || got < RecordHeaderSize) return;
    const std::uint32_t length = word32(head + 4);
    const std::int64_t data = at + RecordHeaderSize;
    if (length > fileSize - data) return;
    const unsigned member = static_cast<unsigned>(head[2] | (head[3] << 8));
    if (head[1] == RecordRemark && member == 0) {
      list.comment.resize(std::min(length, CommentKept));
      const long read = readAt(archive, data, reinterpret_cast<unsigned char*>(list.comment.data()),
                               list.comment.size());
      list.comment.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    }
    at = data + length;
  }
}

}  // namespace

void printArchiveComment(std::string_view comment) {
  // A text comment may end with DOS's end-of-file byte or padding.
  while (!comment.empty() && (comment.back() == 0x1A || comment.back() == '\0')) comment.remove_suffix(1);
  while (!comment.empty()) {
    const std::size_t end = comment.find('\n');
    std::string_view line = comment.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    consolePrint("%s\n", nameForScreen(line).c_str());
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end + 1);
  }
}

void clearMemberList(MemberList& list, ArchiveKind kind) {
  list.kind = kind;
  list.count = 0;
  list.found = 0;
  list.skippedBytes = 0;
  list.missingBytes = 0;
  list.comment.clear();
  list.directoryLost = false;
  list.stoppedAt.clear();
}

CrcCheck crcCheck(const MemberList& list, int member) {
  switch (list.kind) {
    case ArchiveKind::Arc:
      return CrcCheck::Arc16;
    case ArchiveKind::Library:
      return CrcCheck::Sectors16;
    case ArchiveKind::Zip:
    case ArchiveKind::Lzh:
      break;
  }
  return list.stored[static_cast<std::size_t>(member) % ArcMaxMembers].check;
}

int readMemberList(dos::Handle archive, MemberList& list) {
  clearMemberList(list, ArchiveKind::Arc);
  const std::int64_t fileSize = dos::seekFile(archive, 2, 0);
  std::int64_t at = 0;
  for (;;) {
    unsigned char bytes[ArcHeaderSize];
    const long got = readAt(archive, at, bytes, sizeof bytes);
    if (got < 2) break;
    if (bytes[0] != ArcMarker) {
      if (at == 0) {
        warn(Message::NotAnArchive);
        break;
      }
      // A damaged part after the first member: the walk goes on at the next
      // header that looks whole, or the damage runs to the end.
      const std::int64_t next = searchHeader(archive, at + 1, fileSize);
      list.skippedBytes += (next < 0 ? fileSize : next) - at;
      if (next < 0) break;
      at = next;
      continue;
    }
    // The method byte is signed: 0x80..0xFF pass the version test as
    // negative numbers and are listed as unknown.
    const auto method = static_cast<std::int8_t>(bytes[1]);
    if (method > ArcHighestMethod) {
      warn(Message::UnknownVersion, static_cast<int>(method));
      break;
    }
    if (method == 0) {
      readRecords(archive, at + 2, fileSize, list);
      break;
    }
    if (got < ArcHeaderSize) break;
    ArcHeader header;
    parseArcHeader(bytes + 2, method, header);
    // A member's data starts right after its 29-byte header; the next
    // header follows the data.
    if (list.count < ArcMaxMembers) {
      const auto i = static_cast<std::size_t>(list.count++);
      list.headers[i] = header;
      list.dataOffsets[i] = at + ArcHeaderSize;
    }
    ++list.found;
    at += ArcHeaderSize + static_cast<std::int64_t>(header.packedSize);
  }
  return list.count;
}

void printListing(const MemberList& list) {
  consolePrint("Name            Length   Stowage    SF  Size now  Date       Time     CRC\n");
  consolePrint("============  ========  ========  ====  ========  =========  ======  ====\n");
  std::int64_t totalLength = 0;
  std::int64_t totalPacked = 0;
  for (int i = 0; i < list.count; ++i) {
    const ArcHeader& header = list.headers[static_cast<std::size_t>(i)];
    consolePrint("%-12s  %8ld  %s  %3ld%%  %8ld  %s  %04x\n", nameForScreen(storedName(header)).c_str(),
                 static_cast<long>(header.length), stowageName(header.method),
                 savedPercent(header.length, header.packedSize), static_cast<long>(header.packedSize),
                 formatDateTime(header.time, header.date), static_cast<unsigned>(header.crc));
    totalLength += header.length;
    totalPacked += header.packedSize;
  }
  consolePrint("        ====  ========            ====  ========\n");
  consolePrint("Total %6ld  %8ld            %3ld%%  %8ld  \n\n", static_cast<long>(list.count),
               static_cast<long>(totalLength), savedPercent(totalLength, totalPacked), static_cast<long>(totalPacked));
  // The totals describe the members shown; these say what they leave out.
  if (list.skippedBytes != 0)
    consolePrint("\a\nWarning: Damaged part of archive skipped (%lld bytes).\n",
                 static_cast<long long>(list.skippedBytes));
  if (list.found > list.count)
    consolePrint("\a\nWarning: Too many members in archive (%d shown of %d).\n", list.count, list.found);
  printArchiveComment(list.comment);
}
