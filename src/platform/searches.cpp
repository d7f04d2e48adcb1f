// Directory searches: FCB find first and next (11h, 12h), FCB delete
// (13h) and find first by path (4Eh).
#include <unistd.h>

#include <cstring>

#include "platform/dir_listing.h"
#include "platform/dos.h"
#include "platform/host_attributes.h"
#include "platform/host_paths.h"
#include "platform/names83.h"

namespace dos {

namespace {

// Hidden, system and directory entries appear only when the search asks
// for them; volume labels never do.
bool attributesPass(std::uint8_t entry, std::uint16_t search) {
  if ((entry & AttrVolume) != 0) return false;
  return (entry & (AttrHidden | AttrSystem | AttrDirectory) & ~search) == 0;
}

bool maskMatches(const char mask[11], const char name[11]) {
  for (int i = 0; i < 11; ++i) {
    char want = mask[i];
    if (want >= 'a' && want <= 'z') want = static_cast<char>(want - 'a' + 'A');
    if (want != '?' && want != name[i]) return false;
  }
  return true;
}

DirEntry makeEntry(const std::string& shortName, const host::EntryInfo& info) {
  DirEntry entry{};
  names83::toFcbName(shortName, entry.name);
  entry.attributes = info.attributes;
  entry.time = info.time;
  entry.date = info.date;
  entry.size = info.size;
  entry.isLink = info.isLink;
  entry.dosName = shortName;
  return entry;
}

std::string joinHost(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() != '/' ? dir + "/" + name : dir + name;
}

// Every entry of a directory in search order: "." and ".." first (not at
// a drive's root), then the entries by host name.
std::optional<std::vector<DirEntry>> listForSearch(int drive, std::vector<std::string> components) {
  const std::string dir = host::hostPathOf(drive, components);
  const std::optional<std::vector<host::NamedEntry>> names = host::listDirectory(dir);
  if (!names) return std::nullopt;
  std::vector<DirEntry> entries;
  entries.reserve(names->size() + 2);
  if (!components.empty()) {
    const std::optional<host::EntryInfo> self = host::entryInfo(dir);
    components.pop_back();
    const std::optional<host::EntryInfo> parent = host::entryInfo(host::hostPathOf(drive, components));
    for (const auto& [name, info] : {std::pair{".", self}, std::pair{"..", parent}}) {
      host::EntryInfo dotInfo = info.value_or(host::EntryInfo{});
      dotInfo.attributes = AttrDirectory;
      dotInfo.size = 0;
      dotInfo.isLink = false;
      entries.push_back(makeEntry(name, dotInfo));
    }
  }
  for (const host::NamedEntry& named : *names) {
    if (const std::optional<host::EntryInfo> info = host::entryInfo(joinHost(dir, named.hostName))) {
      entries.push_back(makeEntry(named.shortName, *info));
    }
  }
  return entries;
}

bool hasWildcard(std::string_view text) { return text.find_first_of("?*") != std::string_view::npos; }

}  // namespace

bool fcbFindFirst(FcbSearch& search, const char mask[11], std::uint8_t attr, DirEntry& out) {
  search.matches.clear();
  search.next = 0;
  const int drive = currentDrive();
  const std::optional<std::vector<DirEntry>> entries = listForSearch(drive, host::currentComponents(drive));
  if (!entries) return false;
  for (const DirEntry& entry : *entries) {
    if (attributesPass(entry.attributes, attr) && maskMatches(mask, entry.name)) search.matches.push_back(entry);
  }
  return fcbFindNext(search, out);
}

bool fcbFindNext(FcbSearch& search, DirEntry& out) {
  if (search.next >= search.matches.size()) return false;
  out = search.matches[search.next++];
  return true;
}

bool fcbDelete(const char mask[11], std::uint8_t attr) {
  const int drive = currentDrive();
  const std::string dir = host::currentHostDirectory(drive);
  const std::optional<std::vector<host::NamedEntry>> names = host::listDirectory(dir);
  if (!names) return false;
  bool deleted = false;
  for (const host::NamedEntry& named : *names) {
    const std::string path = joinHost(dir, named.hostName);
    const std::optional<host::EntryInfo> info = host::entryInfo(path);
    if (!info || (info->attributes & (AttrDirectory | AttrReadOnly)) != 0) continue;
    const DirEntry entry = makeEntry(named.shortName, *info);
    if (!attributesPass(entry.attributes, attr) || !maskMatches(mask, entry.name)) continue;
    if (unlink(path.c_str()) == 0) deleted = true;
  }
  return deleted;
}

bool findFirstPath(std::string_view path, std::uint16_t attrMask, DirEntry& out) {
  if (host::deviceOf(path) != host::Device::None) return false;
  const std::string_view last = host::lastComponent(path);
  if (last.empty() || path.back() == '\\' || path.back() == '/') return false;
  const std::optional<host::ResolvedPath> dir = host::resolvePath(path.substr(0, path.size() - last.size()));
  if (!dir || !dir->exists) return false;
  if (hasWildcard(last) || last == "." || last == "..") {
    const std::optional<std::vector<DirEntry>> entries = listForSearch(dir->drive, dir->components);
    if (!entries) return false;
    const ParsedName parsed = parseFileName(last);
    for (const DirEntry& entry : *entries) {
      const bool named = hasWildcard(last) ? maskMatches(parsed.name, entry.name) : entry.dosName == last;
      if (named && attributesPass(entry.attributes, attrMask)) {
        out = entry;
        return true;
      }
    }
    return false;
  }

  // One name: its 8.3 name, else its host name.
  const std::optional<std::vector<host::NamedEntry>> names = host::listDirectory(dir->hostPath);
  if (!names) return false;
  const host::NamedEntry* found = host::findComponent(*names, last);
  if (found == nullptr) return false;
  const std::optional<host::EntryInfo> info = host::entryInfo(joinHost(dir->hostPath, found->hostName));
  if (!info || !attributesPass(info->attributes, attrMask)) return false;
  out = makeEntry(found->shortName, *info);
  return true;
}

}  // namespace dos
