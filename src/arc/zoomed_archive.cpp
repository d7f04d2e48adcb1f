// The archive while it is zoomed: its handle, its member list and the
// selected member. The member list stays for the whole zoom: it holds where
// each member's data lies, in 64 bits, which the records have no room for.
#include "arc/zoomed_archive.h"

#include <cstring>
#include <string>

#include "catalogue/stored_names.h"
#include "fileops/transfer_buffer.h"

dos::Handle archiveHandle = dos::NoHandle;
std::uint32_t memberSize = 0;
std::uint32_t memberLength = 0;

namespace {

MemberList members;

}  // namespace

MemberList& zoomedMembers() { return members; }

void memberRecord(const ArcHeader& header, int member, FileEntry& entry) {
  // Only the final component of the stored name is used, so that an
  // extracted member always lands inside its destination.
  std::string_view name = storedName(header);
  const std::size_t cut = name.find_last_of("\\/:");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  dos::ParsedName parsed = dos::parseFileName(name);
  keepNameInside(parsed.name);
  std::memcpy(entry.name.data(), parsed.name, 8);
  std::memcpy(entry.ext.data(), parsed.name + 8, 3);
  entry.attributes = 0;
  entry.size = header.length;
  entry.time = header.time;
  entry.date = header.date;
  entry.tagState = 0;
  entry.method = static_cast<std::uint8_t>(header.method);
  entry.packedSize = header.packedSize;
  entry.member = static_cast<std::uint32_t>(member);
  entry.crc = header.crc;
}

void selectMember(const FileEntry& entry) {
  // Records carry the places memberRecord gave them, below 128.
  dos::seekFile(archiveHandle, 0, members.dataOffsets[entry.member % ArcMaxMembers]);
  transfer.inputHandle = archiveHandle;
  transfer.inputPosition = InputEmpty;
  memberSize = entry.packedSize;
  memberLength = static_cast<std::uint32_t>(entry.size);
}
