// Host directories listed with their 8.3 names.
#include "platform/dir_listing.h"

#include <dirent.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/names83.h"

namespace dos::host {

namespace {

// The name tables of every directory listed so far.
std::map<std::string, names83::ShortNameTable>& tables() {
  // Keyed by the path as spelled, so two spellings of one directory have separate tables.
  static std::map<std::string, names83::ShortNameTable> all;
  return all;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && names83::upperAscii(a) == names83::upperAscii(b);
}

}  // namespace

// Answers nullopt when the directory cannot be opened; an empty one gives an empty list.
std::optional<std::vector<NamedEntry>> listDirectory(const std::string& hostDir) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(hostDir.c_str()), closedir);
  if (!dir) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  // readdir promises no order; sorting hands the table its names in the same order each time.
  std::sort(names.begin(), names.end());

  names83::ShortNameTable& table = tables()[hostDir];
  table.assign(names);
  std::vector<NamedEntry> entries;
  entries.reserve(names.size());
  for (std::string& name : names) {
    // Looked up before name is moved from below.
    const std::string* shortName = table.find(name);
    std::string given = shortName ? *shortName : names83::upperAscii(name);
    entries.push_back(NamedEntry{std::move(name), std::move(given)});
  }
  return entries;
}

// The answer points into entries and lasts only as long as that vector is unchanged. Short names
// go first: if Notes.txt holds NOTES.TXT, typing notes.txt finds it even beside a host file
// spelled notes.txt.
const NamedEntry* findComponent(const std::vector<NamedEntry>& entries, std::string_view typed) {
  if (typed.empty()) return nullptr;
  const std::string upper = names83::upperAscii(typed);
  for (const NamedEntry& entry : entries) {
    if (entry.shortName == upper) return &entry;
  }
  for (const NamedEntry& entry : entries) {
    if (entry.hostName == typed) return &entry;
  }
  // Among names differing only in case, the first in list order wins.
  for (const NamedEntry& entry : entries) {
    if (equalsIgnoringCase(entry.hostName, typed)) return &entry;
  }
  return nullptr;
}

std::string shortNameIn(const std::string& hostDir, const std::string& hostName) {
  // Called to refresh the table; after a failed listing, an older table is not consulted.
  if (listDirectory(hostDir)) {
    if (const std::string* shortName = tables()[hostDir].find(hostName)) return *shortName;
  }
  return names83::upperAscii(hostName);
}

}  // namespace dos::host
