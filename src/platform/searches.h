// Directory searches (11h, 12h, 13h, 4Eh; searches.cpp), the parsing of a
// typed name into an FCB name (29h; searches_parse_name.cpp), and the
// look-up of entries by host name (searches_host_names.cpp).
//
// The directory listing of the catalogue:
//
//     dos::ParsedName typed = dos::parseFileName("*.TXT");   // 29h: "????????TXT"
//     if (typed.status == 0xFF) ...                           // bad drive
//     dos::FcbSearch search;
//     dos::DirEntry found;
//     for (bool ok = dos::fcbFindFirst(search, typed.name, 0x16, found); ok;
//          ok = dos::fcbFindNext(search, found)) { ... found.dosName ... }   // 11h, 12h
//
// Ownership: an FcbSearch belongs to its caller and holds the directory's
// names as they were at find first (a shared snapshot, host/dir_listing.h):
// an entry made meanwhile does not appear in a walk already under way, and
// one deleted meanwhile is passed over. Dropping the FcbSearch ends the
// search; a DirEntry is a copy.
// Failures: find first and find next answer false when no (further) entry
// matches, also for a directory that cannot be read; fcbDelete answers
// false when nothing was deleted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"   // the attribute bits an entry and a search's attr use

namespace dos {

// One directory entry as the FCB and path searches return it.
struct DirEntry {
  char name[11];            // 8 + 3, blank padded, upper case (the 8.3 name or alias)
  std::uint8_t attributes;  // DOS attribute byte
  std::uint16_t time;       // DOS packed time
  std::uint16_t date;       // DOS packed date
  std::uint64_t size;       // 0 for directories
  bool isLink;              // the host entry is a symbolic link
  std::string dosName;      // NAME.EXT form of name (as 4Eh returns it)
};

// State of one FCB search (the DTA and the reserved FCB bytes of DOS).
// The directory's names are taken at find first; each entry's attributes,
// size and time are read when find next comes to it.
struct FcbSearchListing;
struct FcbSearch {
  std::shared_ptr<FcbSearchListing> listing;
  std::size_t next = 0;
};

// 11h: first entry of the current directory of the current drive matching
// the 11-character mask ('?' matches anything). attr selects which hidden,
// system and directory entries are returned besides normal files, as DOS
// does; volume labels never appear. "." and ".." come first (not at a
// drive's root), then the entries by host name.
bool fcbFindFirst(FcbSearch& search, const char mask[11], std::uint8_t attr, DirEntry& out);
bool fcbFindNext(FcbSearch& search, DirEntry& out);   // 12h
// 11h and 12h as a walk over a tree uses them: every entry of the current
// directory (as attribute 16h gives them: hidden, system and directories
// too), in the same order, but of each only name, dosName, isLink and the
// directory bit of attributes are set (size, time, date and the other
// bits are 0). These come with the directory itself, so no entry is
// looked up on its own.
bool fcbFindFirstName(FcbSearch& search, DirEntry& out);
bool fcbFindNextName(FcbSearch& search, DirEntry& out);
// 13h: deletes the files of the current directory matching mask and attr;
// read-only files and directories stay. Answers true when any was deleted.
bool fcbDelete(const char mask[11], std::uint8_t attr);
// 4Eh: looks the path up (its last component may hold wildcards); attrMask
// as DOS (FFF7h: every entry but volume labels).
bool findFirstPath(std::string_view path, std::uint16_t attrMask, DirEntry& out);

// The host names behind DOS names, for a copy that keeps its source's
// name (searches_host_names.cpp). hostNameOf: the host name of the entry
// that path names (for a link, the link's own name); empty when it names
// none, as a device name does. findHostName: sets found to the entry of
// directory (a DOS path) whose host name is hostName, else the first, in
// host-name order, whose host name is hostName with case ignored, else to
// none; 8.3 names are not looked at, so a host name that spells another
// entry's alias finds nothing. The entry's dosName reaches it as the last
// component of a DOS path. Answers false, found left alone, when
// directory names no directory that can be read (a link that leaves the
// drive included).
struct HostEntry {
  std::string hostName;
  std::string dosName;
};
std::optional<std::string> hostNameOf(std::string_view path);
bool findHostName(std::string_view directory, std::string_view hostName, std::optional<HostEntry>& found);

// 29h with parsing control 0: parses text into drive (0 = none, 1 = A),
// name and extension (blank padded, upper case, '*' fills its field with
// '?'). status is 0 (no wildcard), 1 (wildcards) or 0xFF (invalid drive);
// consumed counts the characters used.
struct ParsedName {
  int status;
  std::uint8_t drive;
  char name[11];
  std::size_t consumed;
};
ParsedName parseFileName(std::string_view text);


}  // namespace dos
