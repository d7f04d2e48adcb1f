// The selected member of the zoomed archive, and the records of its members.
// The member list stays for the whole zoom: it holds where each member's
// data lies, in 64 bits, which the records have no room for.
#include "arc/zoomed_archive.h"

#include <cstring>
#include <string>

#include "catalogue/stored_names.h"
#include "fileops/transfer_buffer.h"

namespace {

// The record of a member from the fields its header gives; the name is
// cleaned into 8 + 3 (memberFileName).
template <class Header>
void fillRecord(std::string_view storedName, const Header& header, std::uint16_t method, int member,
                FileEntry& entry) {
  char name[11];
  memberFileName(storedName, name);
  std::memcpy(entry.name.data(), name, 8);
  std::memcpy(entry.ext.data(), name + 8, 3);
  entry.attributes = 0;
  entry.size = header.length;
  entry.time = header.time;
  entry.date = header.date;
  entry.tagState = 0;
  entry.method = method;
  entry.packedSize = header.packedSize;
  entry.member = static_cast<std::uint32_t>(member);
  entry.crc = header.crc;
}

}  // namespace

void memberRecord(const ArcHeader& header, int member, FileEntry& entry) {
  // The whole stored name, its separators made '_': distinct stored names
  // stay distinct, and an extracted member always lands inside its
  // destination.
  fillRecord(storedName(header), header, static_cast<std::uint8_t>(header.method), member, entry);
}

std::string_view lastPathComponent(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

void memberRecord(const StoredMember& stored, int member, FileEntry& entry) {
  fillRecord(lastPathComponent(stored.path), stored, stored.method, member, entry);
}

void selectMember(ZoomedArchive& archive, TransferBuffer& transfer, const FileEntry& entry) {
  // Records carry the places memberRecord gave them, below 128.
  dos::seekFile(archive.archiveHandle, 0, archive.members.dataOffsets[entry.member % ArcMaxMembers]);
  transfer.inputHandle = archive.archiveHandle;
  transfer.inputPosition = InputEmpty;
  archive.memberSize = entry.packedSize;
  archive.memberLength = static_cast<std::uint32_t>(entry.size);
}
