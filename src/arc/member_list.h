// The member list of an archive: its headers read from the start, where each
// member's data lies, what the walk met on its way, and the listing table
// the zoom prints of them.
//
// An archive kind behind Z gives three things, each over a MemberList:
//   - readMembers: the catalogue of members, read from the archive's start;
//   - the method table (member_methods.h) through which MemberReader opens
//     a member as a byte input;
//   - printListing: the table the zoom prints of the list.
// ARC (with its ARK and PAK relatives) is the kind here; the LBR library
// (library_directory.h) is the second, its members listed in the same
// headers. ZIP (zip_directory.h) and LZH keep their members as
// StoredMembers: whole stored paths, 32-bit CRCs, flags, and their own
// method tables; stored_listing.h lists them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "arc/arc_format.h"
#include "platform/dos.h"

// The check an extracted member is held against.
enum class CrcCheck : std::uint8_t {
  None,        // the header has no check value
  Arc16,       // CRC-16/ARC of the bytes written (ARC, LZH)
  Sectors16,   // CRC-16/XMODEM of the member's whole sectors (LBR)
  Crc32,       // CRC-32 of the bytes written (ZIP)
};

// A member of a ZIP or LZH archive, as its header gives it.
struct StoredMember {
  std::string path;             // the whole stored name: any bytes, any length
  std::uint32_t packedSize = 0;
  std::uint32_t length = 0;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  std::uint32_t crc = 0;
  CrcCheck check = CrcCheck::None;
  std::uint16_t method = 0;     // the number the kind's method table is keyed by
  std::uint16_t flags = 0;      // ZIP's general-purpose flags (implode's window and tables)
  bool encrypted = false;
  std::string methodId;         // LZH's method id as stored ("-lz5-"), named when it is not read
};

// A library member's own kind, from its first bytes: libraries hold
// packed files whole.
enum class MemberForm : std::uint8_t { Plain, Squeezed, Crunched, CrLzh };

struct MemberList {
  ArchiveKind kind = ArchiveKind::Arc;
  std::array<ArcHeader, ArcMaxMembers> headers;
  // Where each member's data starts in the archive file. The format's fields
  // are 32-bit, but their sum is not: a member of an archive larger than
  // 4 GiB lies past what 32 bits reach.
  std::array<std::int64_t, ArcMaxMembers> dataOffsets{};
  int count = 0;          // the members held, at most 128
  int found = 0;          // the members the archive has
  // The bytes of damaged parts that the walk searched past for the next
  // plausible header.
  std::int64_t skippedBytes = 0;
  // How far a library's directory or members reach past the end of its
  // file: a library cut short in transfer.
  std::int64_t missingBytes = 0;
  // The archive's comment from the records that follow the end marker.
  std::string comment;
  // A library's members: their own kinds, for the listing.
  std::array<MemberForm, ArcMaxMembers> forms{};
  // The members of a ZIP or LZH archive.
  std::array<StoredMember, ArcMaxMembers> stored;
  // A ZIP read by its local headers: its central directory was missing or
  // damaged.
  bool directoryLost = false;
  // The walk stopped at this member, whose sizes follow its data only
  // (empty: it did not).
  std::string stoppedAt;
};

// The check a member of the list is held against.
CrcCheck crcCheck(const MemberList& list, int member);

// An empty list of the kind, before a walk fills it.
void clearMemberList(MemberList& list, ArchiveKind kind);

// The 27 header bytes after the marker and method into header.
void parseArcHeader(const unsigned char* rest, std::int8_t method, ArcHeader& header);

// Reads the headers from the archive's start, each followed by its packed
// data, and keeps the first 128; ends at the end header (then reads the
// records after it), where the file ends, at a first header that is none
// (message 13) or at a method above the highest (message 14). A later
// header without its marker is searched past to the next plausible one.
// Answers the members held.
int readMemberList(dos::Handle archive, MemberList& list);

// The listing table: the column header and its rule, one line per member
// (its stored name shown with nameForScreen), the rule of the totals and the
// totals line; under them the warnings of the walk and the archive's
// comment, line by line.
void printListing(const MemberList& list);
// An archive's comment, line by line, made safe for the screen.
void printArchiveComment(std::string_view comment);
