// Directory searches: FCB find first and next (11h, 12h), FCB delete
// (13h) and find first by path (4Eh).
#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "platform/drives.h"
#include "platform/files_attributes.h"
#include "platform/host/dir_listing.h"
#include "platform/host/names83.h"
#include "platform/host/paths.h"
#include "platform/searches.h"

namespace dos {

namespace {

// Hidden, system and directory entries appear only when the search asks
// for them; volume labels never do.
bool attributesPass(std::uint8_t entry, std::uint16_t search) {
  if ((entry & AttrVolume) != 0) return false;
  // Read-only and archive bits never keep an entry out. With search 0x16 (hidden, system,
  // directory) nothing is left after the mask; with 0x10 a hidden entry leaves 0x02 and is
  // refused.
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

DirEntry makeEntry(std::string_view shortName, const host::EntryInfo& info) {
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

// The separator is added only when dir lacks one, so the host root "/" and "etc" give "/etc", not
// "//etc".
std::string joinHost(const std::string& dir, std::string_view name) {
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  path += dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool hasWildcard(std::string_view text) { return text.find_first_of("?*") != std::string_view::npos; }

}  // namespace

// A directory as a search walks it: "." and ".." first (not at a drive's
// root), then the entries by host name. Only the names are read up front;
// an entry is looked at on the host once its name has matched.
struct FcbSearchListing {
  std::string dir;
  std::string parentDir;
  // When set, positions 0 and 1 of a walk stand for "." and "..", and names starts at position 2.
  bool dots = false;
  std::shared_ptr<const host::Listing> names;
  // Eleven characters with no terminator. Only fcbFindFirst fills mask and attr; the other
  // searches leave them zero.
  char mask[11] = {};
  std::uint16_t attr = 0;
};

namespace {

// components is taken by value because its last element is dropped to get the parent's path.
// Answers null when the directory cannot be read.
std::shared_ptr<FcbSearchListing> openListing(int drive, std::vector<std::string> components) {
  auto listing = std::make_shared<FcbSearchListing>();
  listing->dir = host::hostPathOf(drive, components);
  listing->names = host::listDirectory(listing->dir);
  if (!listing->names) return nullptr;
  if (!components.empty()) {
    listing->dots = true;
    components.pop_back();
    listing->parentDir = host::hostPathOf(drive, components);
  }
  return listing;
}

// The next entry from position on whose name satisfies named and whose
// attributes pass attr; position moves past it.
template <typename NameTest>
bool nextMatch(const FcbSearchListing& listing, std::size_t& position, std::uint16_t attr, NameTest named, DirEntry& out) {
  const std::size_t dotCount = listing.dots ? 2 : 0;
  while (position < dotCount + listing.names->size()) {
    // The position moves on before any test, so a rejected entry is not met again and the next
    // call resumes just after the one returned.
    const std::size_t index = position++;
    char fcbName[11];
    if (index < dotCount) {
      const char* name = index == 0 ? "." : "..";
      names83::toFcbName(name, fcbName);
      // The dots count as directories, so a search without the directory bit passes over them.
      if (!named(fcbName, std::string_view(name)) || !attributesPass(AttrDirectory, attr)) continue;
      // A failed look-up does not drop the dot entry; it is returned with a default time and date.
      host::EntryInfo dotInfo = host::entryInfo(index == 0 ? listing.dir : listing.parentDir).value_or(host::EntryInfo{});
      dotInfo.attributes = AttrDirectory;
      dotInfo.size = 0;
      dotInfo.isLink = false;
      out = makeEntry(name, dotInfo);
      return true;
    }
    // With dots present, index 3 is the second name of the listing (3 - 2 = 1).
    const host::Named entry = listing.names->at(index - dotCount);
    names83::toFcbName(entry.shortName, fcbName);
    if (!named(fcbName, entry.shortName)) continue;
    const std::optional<host::EntryInfo> info = host::entryInfo(joinHost(listing.dir, entry.hostName));
    // No info means that the entry could not be looked up, for instance because it was deleted
    // after the names were taken; the walk goes on.
    if (!info || !attributesPass(info->attributes, attr)) continue;
    out = makeEntry(entry.shortName, *info);
    return true;
  }
  return false;
}


}  // namespace

// Resetting next and replacing the listing lets a used FcbSearch start afresh. If the directory
// cannot be read the listing is null, and fcbFindNext then answers false as well.
bool fcbFindFirst(FcbSearch& search, const char mask[11], std::uint8_t attr, DirEntry& out) {
  search.next = 0;
  const int drive = currentDrive();
  search.listing = openListing(drive, host::currentComponents(drive));
  if (!search.listing) return false;
  // The mask is copied, so the caller's buffer need not outlive this call.
  std::memcpy(search.listing->mask, mask, sizeof search.listing->mask);
  search.listing->attr = attr;
  return fcbFindNext(search, out);
}

bool fcbFindNext(FcbSearch& search, DirEntry& out) {
  if (!search.listing) return false;
  const FcbSearchListing& listing = *search.listing;
  return nextMatch(listing, search.next, listing.attr,
                   [&listing](const char name[11], std::string_view) { return maskMatches(listing.mask, name); }, out);
}

namespace {

// Takes one position per call, with no mask or attribute test. The directory bit comes from the
// type stored with the name where possible, which spares a host look-up for each entry.
bool nextName(const FcbSearchListing& listing, std::size_t& position, DirEntry& out) {
  const std::size_t dotCount = listing.dots ? 2 : 0;
  if (position >= dotCount + listing.names->size()) return false;
  const std::size_t index = position++;
  // Clears what the caller's entry held from the previous step, so the fields not set below read
  // as zero.
  out = DirEntry{};
  if (index < dotCount) {
    const char* name = index == 0 ? "." : "..";
    names83::toFcbName(name, out.name);
    out.dosName = name;
    out.attributes = AttrDirectory;
    return true;
  }
  const host::Named entry = listing.names->at(index - dotCount);
  const unsigned char type = listing.names->typeAt(index - dotCount);
  names83::toFcbName(entry.shortName, out.name);
  out.dosName = entry.shortName;
  if (type == DT_DIR) {
    out.attributes = AttrDirectory;
  } else if (type == DT_LNK || type == DT_UNKNOWN) {
    // What a link points to, or an entry the directory does not type, is looked up.
    const std::optional<host::EntryInfo> info = host::entryInfo(joinHost(listing.dir, entry.hostName));
    // Unlike in nextMatch, an entry whose look-up fails is still returned, with no attributes set.
    if (info) {
      out.attributes = info->attributes & AttrDirectory;
      out.isLink = info->isLink;
    }
  }
  return true;
}

}  // namespace

// Continue this walk with fcbFindNextName: the listing's mask stays zero here, so fcbFindNext
// would match no blank-padded name.
bool fcbFindFirstName(FcbSearch& search, DirEntry& out) {
  search.next = 0;
  const int drive = currentDrive();
  search.listing = openListing(drive, host::currentComponents(drive));
  if (!search.listing) return false;
  return fcbFindNextName(search, out);
}

bool fcbFindNextName(FcbSearch& search, DirEntry& out) {
  if (!search.listing) return false;
  return nextName(*search.listing, search.next, out);
}

// Works through names taken before the first removal, so deleting does not disturb the walk. A
// file that cannot be removed does not stop the others.
bool fcbDelete(const char mask[11], std::uint8_t attr) {
  const int drive = currentDrive();
  const std::string dir = host::currentHostDirectory(drive);
  const std::shared_ptr<const host::Listing> names = host::listDirectory(dir);
  if (!names) return false;
  bool deleted = false;
  for (std::size_t i = 0; i < names->size(); ++i) {
    const host::Named named = names->at(i);
    char fcbName[11];
    names83::toFcbName(named.shortName, fcbName);
    if (!maskMatches(mask, fcbName)) continue;
    const std::string path = joinHost(dir, named.hostName);
    const std::optional<host::EntryInfo> info = host::entryInfo(path);
    if (!info || (info->attributes & (AttrDirectory | AttrReadOnly)) != 0) continue;
    if (!attributesPass(info->attributes, attr)) continue;
    // For a symbolic link this removes the link itself, not the file it points to.
    if (unlink(path.c_str()) == 0) deleted = true;
  }
  return deleted;
}

// Splits the path at its last component: "C:\DOCS\*.TXT" gives the directory "C:\DOCS\" and the
// name "*.TXT". Only the first match is returned, and no state is kept for a further one.
bool findFirstPath(std::string_view path, std::uint16_t attrMask, DirEntry& out) {
  if (host::deviceOf(path) != host::Device::None) return false;
  const std::string_view last = host::lastComponent(path);
  // The test of last comes first because path.back() needs a path that is not empty.
  if (last.empty() || path.back() == '\\' || path.back() == '/') return false;
  const std::optional<host::ResolvedPath> dir = host::resolvePath(path.substr(0, path.size() - last.size()));
  if (!dir || !dir->exists || dir->escapes) return false;
  // "." and ".." go through the listing too, since it supplies them; at a drive's root they are
  // not found.
  if (hasWildcard(last) || last == "." || last == "..") {
    const std::shared_ptr<FcbSearchListing> listing = openListing(dir->drive, dir->components);
    if (!listing) return false;
    const ParsedName parsed = parseFileName(last);
    const bool wildcard = hasWildcard(last);
    std::size_t position = 0;
    return nextMatch(*listing, position, attrMask,
                     [&](const char name[11], std::string_view dosName) {
                       // The dots are compared as text because parseFileName ends a field at '.',
                       // which would leave an all-blank mask for them.
                       return wildcard ? maskMatches(parsed.name, name) : dosName == last;
                     },
                     out);
  }

  // One name: its 8.3 name, else its host name.
  const std::shared_ptr<const host::Listing> names = host::listDirectory(dir->hostPath);
  if (!names) return false;
  const host::Named found = names->find(last);
  if (!found.found()) return false;
  const std::optional<host::EntryInfo> info = host::entryInfo(joinHost(dir->hostPath, found.hostName));
  // The attribute test holds for an exact name too: a hidden file is not found unless attrMask
  // asks for hidden entries.
  if (!info || !attributesPass(info->attributes, attrMask)) return false;
  out = makeEntry(found.shortName, *info);
  return true;
}

}  // namespace dos
