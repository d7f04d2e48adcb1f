// The LZH walk over the open archive file into the member list.
#include "arc/lzh_directory.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>

#include "arc/archive_bytes.h"
#include "arc/lzh_header.h"
#include "arc/member_methods.h"
#include "console/errors.h"

namespace {

// Reads of the archive for the walk, from base on: the walk and the search
// see the file as if it started there.
LzhReadAt readerOf(dos::Handle file, std::uint64_t base = 0) {
  return [file, base](std::uint64_t offset, std::span<unsigned char> into) -> std::size_t {
    const std::uint64_t at = base + offset;
    if (at < base || at > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return 0;
    const long got = archive::readAt(file, static_cast<std::int64_t>(at), into.data(), into.size());
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  };
}

// A level 2 header has no sum: only a header CRC that is there and right
// makes bytes that merely look like one a header.
bool trustworthy(const LzhHeader& header) {
  return header.level != 2 || (header.hasHeaderCrc && !header.headerCrcWrong);
}

// The first header: at the file's start, where it need only parse (the
// walk reads it whole), else past a program stub.
std::optional<std::uint64_t> firstHeader(dos::Handle file) {
  LzhWalk walk(readerOf(file));
  LzhMember member;
  if (walk.next(member)) return 0;
  return findLzhStart(readerOf(file));
}

// The next header after a damaged one at from, within the reach of the
// stub search; nothing when none parses.
std::optional<std::uint64_t> nextHeaderAfter(dos::Handle file, std::uint64_t from) {
  const std::optional<std::uint64_t> found = findLzhStart(readerOf(file, from + 1));
  if (!found) return std::nullopt;
  return from + 1 + *found;
}

// How many bytes a header cut by the file's end still lacks, as far as
// its first bytes tell; at least one.
std::int64_t headerShortfall(dos::Handle file, std::uint64_t at, std::int64_t fileSize) {
  std::array<unsigned char, LzhLeastHeader> head{};
  const long got = archive::readAt(file, static_cast<std::int64_t>(at), head.data(), head.size());
  std::int64_t stated = static_cast<std::int64_t>(LzhLeastHeader);
  if (got > 20 && head[20] == 2)
    stated = archive::word16(head.data());
  else if (got > 0)
    stated = head[0] + 2;
  const std::int64_t have = fileSize - static_cast<std::int64_t>(at);
  return std::max<std::int64_t>(1, stated - have);
}

void addMember(MemberList& list, const LzhMember& found, std::int64_t fileSize) {
  const LzhHeader& header = found.header;
  ++list.found;
  const std::int64_t reach = static_cast<std::int64_t>(found.dataOffset + header.packedSize);
  if (reach > fileSize) list.missingBytes = std::max(list.missingBytes, reach - fileSize);
  if (list.count >= ArcMaxMembers) return;
  const auto at = static_cast<std::size_t>(list.count++);
  StoredMember& member = list.stored[at];
  member = StoredMember{};
  member.path = header.path;
  // The format's size fields are 32 bits wide.
  member.packedSize = static_cast<std::uint32_t>(header.packedSize);
  member.length = static_cast<std::uint32_t>(header.originalSize);
  member.date = header.date;
  member.time = header.time;
  member.crc = header.crc;
  member.check = header.hasCrc ? CrcCheck::Arc16 : CrcCheck::None;
  member.methodId = std::string(header.methodText());
  member.method = static_cast<std::uint16_t>(lzhMethodNumber(member.methodId));
  list.dataOffsets[at] = static_cast<std::int64_t>(found.dataOffset);
}

}  // namespace

bool isLzhStart(std::span<const unsigned char> bytes) {
  if (!lzhMethodIdAt(bytes)) return false;
  LzhHeader header;
  return parseLzhHeader(bytes, header) == LzhFault::None && trustworthy(header);
}

bool holdsLzhArchive(dos::Handle file) { return findLzhStart(readerOf(file)).has_value(); }

int readLzhList(dos::Handle archive, MemberList& list) {
  clearMemberList(list, ArchiveKind::Lzh);
  const std::int64_t fileSize = dos::seekFile(archive, 2, 0);
  const std::optional<std::uint64_t> start = fileSize > 0 ? firstHeader(archive) : std::nullopt;
  if (!start) {
    warn(Message::NotAnArchive);
    return 0;
  }
  std::uint64_t at = *start;
  // Each header lies after the last one's data, or after damage that was
  // searched past: the walk only goes forward, and ends at the file's end.
  for (;;) {
    LzhWalk walk(readerOf(archive), at);
    LzhMember found;
    while (walk.next(found))
      if (found.header.method != LzhMethod::Directory) addMember(list, found, fileSize);
    if (walk.stop() != LzhStop::Fault) break;
    const std::uint64_t damaged = walk.offset();
    if (const std::optional<std::uint64_t> next = nextHeaderAfter(archive, damaged)) {
      list.skippedBytes += static_cast<std::int64_t>(*next - damaged);
      at = *next;
      continue;
    }
    if (walk.fault() == LzhFault::Truncated)
      list.missingBytes = std::max(list.missingBytes, headerShortfall(archive, damaged, fileSize));
    else
      list.skippedBytes += fileSize - static_cast<std::int64_t>(damaged);
    break;
  }
  return list.count;
}
