// The ZIP archive: local headers each followed by a member's data, then the
// central directory (one header per member) and the end record, which may
// be followed by a comment and by padding.
//
// The central directory is what counts: it is found from the end record,
// searched back from the file's end within the reach of the longest
// comment. Offsets in it may be short by what was put in front of the
// archive (a self-extracting program's stub): the end record's own place
// tells by how much. When the end record or the directory is missing or
// damaged, the local headers are walked from the first one instead; that
// walk stops at a member whose sizes follow its data only.
//
// No offset or size in the file is trusted: every read is bounded by the
// file, a member reaching past its end is told as the archive cut short,
// and a directory that leads nowhere is given up for the local walk.
// Directory entries (a name ending in '/') are not members.
#pragma once

#include <cstdint>
#include <span>

#include "arc/member_list.h"
#include "platform/dos.h"

// The local header's and the end record's first bytes.
inline constexpr std::uint32_t ZipLocalSignature = 0x04034B50;
inline constexpr std::uint32_t ZipCentralSignature = 0x02014B50;
inline constexpr std::uint32_t ZipEndSignature = 0x06054B50;

// General-purpose flags that a reader looks at.
inline constexpr std::uint16_t ZipEncrypted = 0x0001;
inline constexpr std::uint16_t ZipSizesAfterData = 0x0008;

// True when bytes start a ZIP: a local header, or the end record of an
// archive without members.
bool isZipStart(std::span<const unsigned char> bytes);

// True when the file holds an end record whose central directory leads to
// a central header: a ZIP after a program stub, or any prefix.
bool holdsZipArchive(dos::Handle file);

// Reads the members (the first 128 kept, all counted) by the central
// directory, or by the local headers when it fails; message 13 when the
// file holds neither. Answers the members held.
int readZipList(dos::Handle archive, MemberList& list);
