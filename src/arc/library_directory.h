// The LBR library: a file of 128-byte sectors whose first member is the
// directory, 32-byte entries each giving a member's name, its first sector
// and its number of sectors, a CRC, dates and a pad count. Members are
// stored whole, so each is read as an ARC member of the stored method:
// readLibraryList fills the same MemberList the ARC walk does, and the
// method table, the reader and the block paths serve it unchanged.
//
// Entry 0 describes the directory itself; its first 16 bytes alone decide
// whether a file is a library (old libraries have garbage after them, and
// a directory CRC that fails, which is ignored).
#pragma once

#include <cstdint>
#include <span>

#include "arc/member_list.h"
#include "platform/dos.h"

inline constexpr int LibrarySector = 128;
inline constexpr int LibraryEntrySize = 32;

// True when the first 16 bytes are a directory's control entry: status 0,
// eleven blanks, index 0 and a length that is not 0.
bool isLibraryStart(std::span<const unsigned char> bytes);

// Reads the directory from the library's start: active entries become
// members (the first 128 are kept, all are counted), deleted ones are
// passed over, the first unused one ends it. A member's length is its
// sectors less its pad count (one above 127 counts as 0); its date is its
// change date, else its creation date (a day before 1980, or FFFF, is
// none). Answers the members held.
int readLibraryList(dos::Handle library, MemberList& list);

// The listing of a library in the archive table's layout: name, length,
// the member's own form, date and time where the library has them, and CRC
// where it has one; totals and the warning of members left out.
void printLibraryListing(const MemberList& list);

// The bytes a member's CRC covers: its whole sectors, the pad included.
constexpr std::int64_t librarySectorBytes(std::uint32_t length) {
  return (static_cast<std::int64_t>(length) + LibrarySector - 1) / LibrarySector * LibrarySector;
}

// The member CRC (polynomial 1021h, high bit first, from 0) of crc run on
// over bytes: the same sum as the byte-at-a-time table, eight bytes a step.
std::uint16_t librarySectorsCrc(std::uint16_t crc, std::span<const unsigned char> bytes);

// True when the member's stored CRC is 0 (none was computed) or matches
// the CRC of its whole sectors, padding included, read from the library.
bool libraryCrcMatches(dos::Handle library, std::int64_t offset, std::uint32_t length, std::uint16_t crc);
