// The ZIP central directory, the walk over local headers when it fails, and
// the search for an archive after a program stub.
#include "arc/zip_directory.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "arc/archive_bytes.h"
#include "console/errors.h"

namespace {

using archive::readAt;
using archive::word16;
using archive::word32;

// Where the fields of a member lie in a local or a central header: the
// same fields, the central header's two bytes further on (after the
// version that made it).
struct HeaderFields {
  int flags, method, time, date, crc, packedSize, length, nameLength, extraLength;
};

// The local header (30 bytes before its name and extra field).
constexpr int LocalSize = 30;
constexpr HeaderFields Local{6, 8, 10, 12, 14, 18, 22, 26, 28};

// The central header (46 bytes before its name, extra field and comment).
constexpr int CentralSize = 46;
constexpr HeaderFields Central{8, 10, 12, 14, 16, 20, 24, 28, 30};
constexpr int CentralCommentLengthAt = 32;
constexpr int CentralLocalAt = 42;

// The end record (22 bytes before the archive's comment).
constexpr int EndSize = 22;
constexpr int EndCountAt = 10;
constexpr int EndDirectorySizeAt = 12;
constexpr int EndDirectoryAt = 16;
constexpr int EndCommentLengthAt = 20;
constexpr std::int64_t LongestComment = 65535;
// More than a screenful of comment is only scrolled past.
constexpr std::size_t CommentKept = 16 * 1024;

bool signatureAt(const unsigned char* bytes, std::uint32_t signature) { return word32(bytes) == signature; }

// What the end record tells of the central directory.
struct EndRecord {
  std::int64_t at = -1;          // where it lies; -1: none found
  unsigned count = 0;
  std::int64_t directorySize = 0;
  std::int64_t directoryAt = 0;  // as recorded
  unsigned commentLength = 0;
};

// The end record, searched back from the last place it can start, over at
// most the longest comment: the first candidate whose comment fits inside
// the file. Bytes may follow the comment (padding of a transfer).
EndRecord findEndRecord(dos::Handle file, std::int64_t fileSize) {
  EndRecord end;
  if (fileSize < EndSize) return end;
  const std::int64_t reach = std::min(fileSize, EndSize + LongestComment);
  std::vector<unsigned char> tail(static_cast<std::size_t>(reach));
  const std::int64_t tailAt = fileSize - reach;
  if (readAt(file, tailAt, tail.data(), tail.size()) != static_cast<long>(tail.size())) return end;
  for (std::int64_t i = reach - EndSize; i >= 0; --i) {
    const unsigned char* record = tail.data() + i;
    if (!signatureAt(record, ZipEndSignature)) continue;
    const unsigned comment = word16(record + EndCommentLengthAt);
    if (i + EndSize + comment > reach) continue;
    end.at = tailAt + i;
    end.count = word16(record + EndCountAt);
    end.directorySize = word32(record + EndDirectorySizeAt);
    end.directoryAt = word32(record + EndDirectoryAt);
    end.commentLength = comment;
    return end;
  }
  return end;
}

// Where the central directory starts: right before the end record by its
// size, which also gives the shift of every recorded offset; else where it
// is recorded. -1 when neither holds a central header.
std::int64_t directoryStart(dos::Handle file, const EndRecord& end, std::int64_t& shift) {
  std::array<unsigned char, 4> head{};
  for (const std::int64_t at : {end.at - end.directorySize, end.directoryAt}) {
    if (at < 0 || at > end.at) continue;
    if (end.count == 0 && at == end.at) {
      shift = at - end.directoryAt;
      return at;
    }
    if (readAt(file, at, head.data(), head.size()) == 4 && signatureAt(head.data(), ZipCentralSignature)) {
      shift = at - end.directoryAt;
      return at;
    }
  }
  return -1;
}

std::string readName(dos::Handle file, std::int64_t at, unsigned length) {
  std::string name(length, '\0');
  const long got = readAt(file, at, reinterpret_cast<unsigned char*>(name.data()), length);
  if (got != static_cast<long>(length)) return {};
  return name;
}

// The member of a header at, whose fixed part is in header.
StoredMember memberOf(dos::Handle file, std::int64_t at, const unsigned char* header, int size,
                      const HeaderFields& fields) {
  StoredMember member;
  member.path = readName(file, at + size, word16(header + fields.nameLength));
  member.flags = word16(header + fields.flags);
  member.method = word16(header + fields.method);
  member.time = word16(header + fields.time);
  member.date = word16(header + fields.date);
  member.crc = word32(header + fields.crc);
  member.packedSize = word32(header + fields.packedSize);
  member.length = word32(header + fields.length);
  return member;
}

bool isDirectoryEntry(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// A member found, kept while there is room, counted always; one reaching
// past the file's end tells how much of the file is missing.
void addMember(MemberList& list, StoredMember member, std::int64_t dataAt, std::int64_t fileSize) {
  if (isDirectoryEntry(member.path)) return;
  ++list.found;
  const std::int64_t reach = dataAt + member.packedSize;
  if (reach > fileSize) list.missingBytes = std::max(list.missingBytes, reach - fileSize);
  if (list.count >= ArcMaxMembers) return;
  const auto at = static_cast<std::size_t>(list.count++);
  member.check = CrcCheck::Crc32;
  member.encrypted = (member.flags & ZipEncrypted) != 0;
  list.stored[at] = std::move(member);
  list.dataOffsets[at] = dataAt;
}

// The data start of the member whose local header is at: after its own
// name and extra field (their lengths may differ from the central ones).
std::int64_t localDataStart(dos::Handle file, std::int64_t at) {
  std::array<unsigned char, LocalSize> local{};
  if (readAt(file, at, local.data(), local.size()) != LocalSize || !signatureAt(local.data(), ZipLocalSignature))
    return -1;
  return at + LocalSize + word16(local.data() + Local.nameLength) + word16(local.data() + Local.extraLength);
}

// The members by the central directory; false when it is missing or
// damaged (the list is then to be walked again by the local headers).
bool readCentralDirectory(dos::Handle file, std::int64_t fileSize, MemberList& list) {
  const EndRecord end = findEndRecord(file, fileSize);
  if (end.at < 0) return false;
  std::int64_t shift = 0;
  std::int64_t at = directoryStart(file, end, shift);
  if (at < 0) return false;
  std::array<unsigned char, CentralSize> central{};
  for (unsigned i = 0; i < end.count; ++i) {
    if (at + CentralSize > end.at || readAt(file, at, central.data(), central.size()) != CentralSize ||
        !signatureAt(central.data(), ZipCentralSignature))
      return false;
    const std::int64_t next = at + CentralSize + word16(central.data() + Central.nameLength) +
                              word16(central.data() + Central.extraLength) +
                              word16(central.data() + CentralCommentLengthAt);
    if (next > end.at) return false;
    StoredMember member = memberOf(file, at, central.data(), CentralSize, Central);
    if (!isDirectoryEntry(member.path)) {
      const std::int64_t dataAt = localDataStart(file, word32(central.data() + CentralLocalAt) + shift);
      if (dataAt < 0) return false;
      addMember(list, std::move(member), dataAt, fileSize);
    }
    at = next;
  }
  const std::size_t kept = std::min<std::size_t>(end.commentLength, CommentKept);
  list.comment = readName(file, end.at + EndSize, static_cast<unsigned>(kept));
  return true;
}

// The next signature of the three at or after from (its place, and which
// one in found), or -1; only a local header's when localOnly.
std::int64_t searchSignature(dos::Handle file, std::int64_t from, std::int64_t fileSize, std::uint32_t& found,
                             bool localOnly = false) {
  // Windows overlap by three bytes, so that no signature is cut in two.
  std::array<unsigned char, 4096 + 3> window{};
  for (std::int64_t at = std::max<std::int64_t>(from, 0); at + 4 <= fileSize; at += 4096) {
    const long got = readAt(file, at, window.data(), window.size());
    for (long i = 0; i + 4 <= got; ++i) {
      const unsigned char* p = window.data() + i;
      if (p[0] != 'P' || p[1] != 'K') continue;
      const std::uint32_t signature = word32(p);
      if (signature == ZipLocalSignature ||
          (!localOnly && (signature == ZipCentralSignature || signature == ZipEndSignature))) {
        found = signature;
        return at + i;
      }
    }
    if (got < static_cast<long>(window.size())) break;
  }
  return -1;
}

// The members by their local headers, from the first one in the file. The
// walk ends at the central directory or the end record, at the file's end,
// or at a member whose sizes follow its data: where the next header lies
// is then unknown.
void walkLocalHeaders(dos::Handle file, std::int64_t fileSize, MemberList& list) {
  // The first local header, after a program stub that may hold anything.
  std::uint32_t found = 0;
  std::int64_t at = searchSignature(file, 0, fileSize, found, true);
  if (at < 0) {
    warn(Message::NotAnArchive);
    return;
  }
  list.directoryLost = true;
  std::array<unsigned char, LocalSize> local{};
  while (at >= 0 && found == ZipLocalSignature) {
    if (readAt(file, at, local.data(), local.size()) != LocalSize) break;
    const std::int64_t dataAt =
        at + LocalSize + word16(local.data() + Local.nameLength) + word16(local.data() + Local.extraLength);
    StoredMember member = memberOf(file, at, local.data(), LocalSize, Local);
    if ((member.flags & ZipSizesAfterData) != 0 && member.packedSize == 0 && member.length == 0 &&
        !isDirectoryEntry(member.path)) {
      list.stoppedAt = member.path;
      return;
    }
    const std::int64_t next = dataAt + member.packedSize;
    addMember(list, std::move(member), dataAt, fileSize);
    if (next >= fileSize) return;
    std::array<unsigned char, 4> head{};
    if (readAt(file, next, head.data(), head.size()) == 4 && signatureAt(head.data(), ZipLocalSignature)) {
      at = next;
      continue;
    }
    // Not where the sizes say: the next signature after the damage.
    at = searchSignature(file, next, fileSize, found);
    if (at > next && found == ZipLocalSignature) list.skippedBytes += at - next;
  }
}

}  // namespace

bool isZipStart(std::span<const unsigned char> bytes) {
  if (bytes.size() < 4) return false;
  const std::uint32_t signature = word32(bytes.data());
  return signature == ZipLocalSignature || signature == ZipEndSignature;
}

bool holdsZipArchive(dos::Handle file) {
  const std::int64_t fileSize = dos::seekFile(file, 2, 0);
  const EndRecord end = findEndRecord(file, fileSize);
  if (end.at < 0 || end.count == 0) return false;
  std::int64_t shift = 0;
  return directoryStart(file, end, shift) >= 0;
}

int readZipList(dos::Handle archive, MemberList& list) {
  clearMemberList(list, ArchiveKind::Zip);
  const std::int64_t fileSize = dos::seekFile(archive, 2, 0);
  if (fileSize <= 0) {
    warn(Message::NotAnArchive);
    return 0;
  }
  if (readCentralDirectory(archive, fileSize, list)) return list.count;
  clearMemberList(list, ArchiveKind::Zip);
  walkLocalHeaders(archive, fileSize, list);
  return list.count;
}
