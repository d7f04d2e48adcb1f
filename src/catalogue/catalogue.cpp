// Reading and sorting a directory into the catalogue.
#include "catalogue/catalogue.h"

#include <cstring>

#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "console/errors.h"
#include "platform/dos.h"

namespace {

constexpr int CatalogueLimit = StoreSlots;
// Hidden, system and directory entries are listed besides normal files.
constexpr std::uint8_t SearchAttributes = dos::AttrHidden | dos::AttrSystem | dos::AttrDirectory;

bool isLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

char upper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }

FileEntry entryFrom(const dos::DirEntry& found) {
  FileEntry entry{};
  std::memcpy(entry.name.data(), found.name, 8);
  std::memcpy(entry.ext.data(), found.name + 8, 3);
  entry.attributes = found.attributes;
  entry.size = static_cast<std::int64_t>(found.size);
  entry.time = found.time;
  entry.date = found.date;
  entry.tagState = 0;
  return entry;
}

}  // namespace

bool logDirectory(Catalogue& catalogue, RecordStore& store, std::string_view text) {
  if (text.size() >= 2 && text[0] == '.' && text[1] == '.') {
    // Remember the directory about to be left, for the find command.
    Fcb block;
    int at = lastOf(PathSeparators, catalogue.currentDir);
    parseFcb(block, std::string_view(catalogue.currentDir).substr(static_cast<std::size_t>(at + 1)));
    catalogue.findMask[0] = static_cast<char>(block.drive);
    std::memcpy(catalogue.findMask + 1, block.name, 11);
  }

  int drive = catalogue.loggedDrive;
  if (text.size() >= 2 && isLetter(text[0]) && text[1] == ':') {
    const int named = upper(text[0]) - 'A';
    text.remove_prefix(2);
    if (dos::driveExists(named)) {
      drive = named;
      dos::selectDrive(drive);
    } else {
      // A letter that names no drive is refused; the rest of the text is
      // logged on the logged drive.
      warn(Message::InvalidDrive);
      dos::selectDrive(drive);
    }
  }

  std::string mask = "*.*";
  if (!text.empty()) {
    std::string dir(text);
    directoryPart(dir);
    // A directory reached through a link that leaves the drive cannot be
    // entered: the logged one stays.
    if (!dir.empty() && dos::pathLeavesDrive(dir)) {
      warn(Message::CantChdir, dir);
      dos::selectDrive(catalogue.loggedDrive);
      return false;
    }
    if (isDirectory(dir)) dos::changeDirectory(dir);
    if (dir.size() != text.size()) {
      mask = baseName(text);
      // A name without wildcards (a long host name, say) means the file it
      // names: the mask becomes that file's 8.3 name.
      if (std::string named = shortNameOf(mask); !named.empty()) mask = std::move(named);
    }
  }

  catalogue.loggedDrive = drive;
  const char letter = static_cast<char>('A' + drive);
  catalogue.logSpec.assign(1, letter);
  catalogue.logSpec += ':';
  catalogue.logSpec += mask;
  catalogue.currentDir.assign(1, letter);
  catalogue.currentDir += ":\\";
  catalogue.currentDir += dos::currentDirectory(0).value_or(std::string());

  catalogue.totalK = 0;
  catalogue.taggedK2 = 0;
  catalogue.taggedK1 = 0;
  catalogue.entryCount = readDirectory(store, mask, CatalogueLimit, catalogue.totalK);
  sortCatalogue(store, catalogue.entryCount);
  return true;
}

int readDirectory(RecordStore& store, std::string_view mask, int limit, std::int64_t& total) {
  Fcb block;
  if (parseFcb(block, mask) != 0) return 0;
  block.drive = 0;

  dos::FcbSearch search;
  dos::DirEntry found;
  store.storeCursor = 0;
  int count = 0;
  bool more = dos::fcbFindFirst(search, block.name, SearchAttributes, found);
  while (more) {
    if (count >= limit) break;
    FileEntry entry = entryFrom(found);
    store.putRecord(entry);
    ++store.storeCursor;
    ++count;
    total += sizeInK(entry.size, 2);
    more = dos::fcbFindNext(search, found);
  }
  if (more) warn(Message::TooManyFiles, limit);
  return count;
}

void sortCatalogue(RecordStore& store, int count) {
  int gap = 1;
  while (gap <= count) gap = 3 * gap + 1;
  gap /= 3;
  for (; gap > 0; gap /= 3) {
    for (int i = gap; i < count; ++i) {
      // The chain below i is already in order, so once a pair is in order
      // nothing further down would swap: the walk stops there, which gives
      // the same order as walking every chain down to its start.
      for (int j = i - gap; j >= 0; j -= gap) {
        if (store.compareRecords(j, j + gap) <= 0) break;
        store.swapRecords(j, j + gap);
      }
    }
  }
}

void refreshEntry(Catalogue& catalogue, RecordStore& store, std::string_view name) {
  dos::DirEntry found;
  if (!dos::findFirstPath(name, 0xFFF7, found)) return;
  if (catalogue.entryCount >= CatalogueLimit) return;
  Fcb block;
  parseFcb(block, found.dosName);

  const int savedCursor = store.storeCursor;
  FileEntry entry;
  int i = 0;
  for (;; ++i) {
    store.getRecord(i, entry);
    if (i >= catalogue.entryCount || matchMask(block.name, entry)) break;
  }
  // The totals follow the catalogue: the old size of an entry written over
  // goes out of totalK, and out of the tagged totals when the tag it loses
  // was counted there; the new size goes into totalK.
  if (i < catalogue.entryCount) {
    catalogue.totalK -= sizeInK(entry.size, 2);
    if (entry.tagState == 1) {
      catalogue.taggedK2 -= sizeInK(entry.size, 2);
      catalogue.taggedK1 -= sizeInK(entry.size, 1);
    }
  }
  catalogue.totalK += sizeInK(static_cast<std::int64_t>(found.size), 2);
  entry.size = static_cast<std::int64_t>(found.size);
  entry.time = found.time;
  entry.date = found.date;
  entry.attributes = found.attributes;
  entry.tagState = 0;
  std::memcpy(entry.name.data(), block.name, 8);
  std::memcpy(entry.ext.data(), block.name + 8, 3);
  store.storeCursor = i;
  store.putRecord(entry);
  store.storeCursor = savedCursor;
  if (i == catalogue.entryCount) ++catalogue.entryCount;
}
