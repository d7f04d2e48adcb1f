// Names, paths, drive letters and masks: what the user types and what the
// catalogue holds, turned into each other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/file_entry.h"

inline constexpr std::string_view PathSeparators = "\\/:";
inline constexpr std::string_view DirSeparators = "\\/";
inline constexpr std::string_view Wildcards = "?*";

// A file-control block: drive byte (0 current, 1 = A) and 11 characters.
struct Fcb {
  std::uint8_t drive = 0;
  char name[11];
};

int parseFcb(Fcb& block, std::string_view text);   // 0 parsed, 1 bad drive or no name
bool matchMask(const char mask[11], const FileEntry& entry);
bool matchMask(const char mask[11], const char name[11]);
std::string entryName(const FileEntry& entry);      // NAME.EXT
std::string entryName(const char name[11]);
int firstOf(std::string_view set, std::string_view text);
int lastOf(std::string_view set, std::string_view text);
std::string baseName(std::string_view path);
void joinPath(std::string& directory, std::string_view name);
bool isDirectory(std::string& path);       // may cut one trailing separator
bool directoryPart(std::string& text);     // cuts text to its directory part
bool baseNameIs(std::string_view name, std::string_view path);
// The 8.3 name (NAME.EXT) of the entry that a path without wildcards names,
// found as every path is (by its 8.3 name, else by its host name): how a
// typed long host name becomes a mask. Empty when the last component holds
// a wildcard or names no entry; a device name names none.
std::string shortNameOf(std::string_view path);
void* allocateOrDie(std::size_t bytes);    // error 0, fatal
char* duplicateOrDie(std::string_view text);
std::int64_t driveFreeK(int drive, bool concurrentDos);   // 0 = A
