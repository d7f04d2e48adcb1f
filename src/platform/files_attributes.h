// Internal to the platform layer: DOS attributes, sizes and times of host
// entries.
//
// Read-only is the owner's write permission, cleared. Hidden, system and
// archive live in the extended attribute user.DOSATTRIB ("0x" and two hex
// digits); without it a file has archive set (never backed up) and a
// directory has 10h alone. Names that begin with '.' are hidden as well.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace dos::host {

struct EntryInfo {
  std::uint8_t attributes = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint64_t size = 0;   // 0 for directories
  bool isLink = false;
};

// The entry at hostPath, links followed (a link that points nowhere shows
// as an empty file). Empty when there is no entry.
std::optional<EntryInfo> entryInfo(const std::string& hostPath);

// Host time to DOS packed time and date in local time, clamped to
// 1980-2107, seconds halved; and back.
void packDosTime(std::time_t when, std::uint16_t& time, std::uint16_t& date);
std::time_t unpackDosTime(std::uint16_t time, std::uint16_t date);

// Stores the attribute byte (directory and volume bits ignored). False,
// with nothing changed, when the host cannot store it.
bool storeAttributes(const std::string& hostPath, std::uint8_t attributes);
// A file created or truncated starts without stored attributes.
void clearStoredAttributes(const std::string& hostPath);
// After a file has been written its archive bit is set again, as DOS does.
void markArchive(const std::string& hostPath);

}  // namespace dos::host
