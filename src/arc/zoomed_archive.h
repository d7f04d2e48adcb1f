// The archive while it is zoomed, and the member records of its headers.
#pragma once

#include <cstdint>
#include <string_view>

#include "arc/arc_format.h"
#include "arc/member_list.h"
#include "catalogue/file_entry.h"
#include "platform/dos.h"

struct TransferBuffer;

// The archive while it is zoomed: its handle, its members, read when the
// zoom starts, and the member selected for decoding. A member record holds
// the member's place in the list (FileEntry::member), and selectMember finds
// the data there: offsets take 64 bits, the record's field 32. The zoom owns
// it for as long as it lasts.
struct ZoomedArchive {
  dos::Handle archiveHandle = dos::NoHandle;
  std::uint32_t memberSize = 0;     // packed bytes of the selected member not yet read
  std::uint32_t memberLength = 0;   // unpacked length of the selected member
  MemberList members;
};

// Seeks the archive to the member's data and makes it transfer's input.
void selectMember(ZoomedArchive& archive, TransferBuffer& transfer, const FileEntry& entry);
// The member record of a header: the whole stored name made an 8 + 3 name
// (memberFileName), the figures, and the member's place in the list. The
// zoom then gives a name that an earlier member has a ~N alias.
void memberRecord(const ArcHeader& header, int member, FileEntry& entry);
// The member record of a ZIP or LZH member: the last component of its
// stored path made an 8 + 3 name (the path's directories have no place in
// the catalogue, and no part of it may lead outside the destination).
void memberRecord(const StoredMember& stored, int member, FileEntry& entry);
// The part of a stored path after its last '/' or '\'.
std::string_view lastPathComponent(std::string_view path);
