// Host directories listed with their 8.3 names, each reading kept for as
// long as the directory shows no change.
#include "platform/host/dir_listing.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/files_handles.h"
#include "platform/host/descriptor.h"

namespace dos::host {

namespace {

// Readings kept: the most recently used, up to this many directories and
// this many entries in all.
constexpr std::size_t MaxKeptDirectories = 64;
constexpr std::size_t MaxKeptEntries = std::size_t{1} << 20;
// A time of whole seconds may come from a file system that keeps no
// finer times (FAT keeps two seconds); such a reading waits this long.
constexpr time_t CoarseTimeMargin = 2;
// Names are read into blocks of this size.
constexpr std::size_t NameBlock = 64 * 1024;

// The name tables of every directory listed so far.
std::map<std::string, names83::ShortNameTable>& tables() {
  static std::map<std::string, names83::ShortNameTable> all;
  return all;
}

struct KeptReading {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  bool reusable = false;
  std::uint64_t lastUse = 0;
  std::shared_ptr<const Listing> listing;
};

// The readings kept, and how many entries they hold in all (so that a new
// reading need not count them all again).
struct KeptReadings {
  std::map<std::string, KeptReading> byPath;
  std::size_t entries = 0;

  void erase(std::map<std::string, KeptReading>::iterator at) {
    if (at->second.listing) entries -= at->second.listing->size();
    byPath.erase(at);
  }
};

KeptReadings& kept() {
  static KeptReadings all;
  return all;
}

std::uint64_t useClock = 0;
std::uint64_t readCount = 0;

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// True when a change after the reading began must move the directory's
// time away from modified: it lies before the coarse clock time taken
// then (which no later change can be stamped below).
bool settledBefore(const timespec& modified, const timespec& readingBegan) {
  if (modified.tv_nsec == 0) return modified.tv_sec + CoarseTimeMargin < readingBegan.tv_sec;
  return modified.tv_sec < readingBegan.tv_sec ||
         (modified.tv_sec == readingBegan.tv_sec && modified.tv_nsec < readingBegan.tv_nsec);
}

void dropOldReadings(const std::string& keep) {
  KeptReadings& all = kept();
  while (all.byPath.size() > MaxKeptDirectories || all.entries > MaxKeptEntries) {
    auto oldest = all.byPath.end();
    for (auto it = all.byPath.begin(); it != all.byPath.end(); ++it) {
      if (it->first != keep && (oldest == all.byPath.end() || it->second.lastUse < oldest->second.lastUse)) oldest = it;
    }
    if (oldest == all.byPath.end()) return;
    all.erase(oldest);
  }
}

// The positions 0 to count - 1 with the want smallest names (nameOf(i))
// first, in byte order; the others follow in any order. Most names differ
// within their first eight bytes, which compare as one number; only names
// that agree there are compared in full.
struct NameKey {
  std::uint64_t prefix;
  std::uint32_t index;
};

template <typename NameOf>
std::vector<NameKey> orderSmallest(std::size_t count, std::size_t want, NameOf nameOf) {
  std::vector<NameKey> keys(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name = nameOf(i);
    std::uint64_t prefix = 0;
    for (std::size_t k = 0; k < 8; ++k) prefix = (prefix << 8) | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0u);
    keys[i] = NameKey{prefix, static_cast<std::uint32_t>(i)};
  }
  auto before = [&](const NameKey& a, const NameKey& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return nameOf(a.index) < nameOf(b.index);
  };
  const auto end = keys.begin() + static_cast<std::ptrdiff_t>(std::min(want, count));
  if (end != keys.end()) std::nth_element(keys.begin(), end, keys.end(), before);
  std::sort(keys.begin(), end, before);
  return keys;
}

// How many entries a directory of the host's size st_size may hold, to
// make room for them at once: the usual file systems (ext4, tmpfs, btrfs,
// XFS) give a directory more than this many bytes for each entry it
// holds; where its size says less (a pseudo file system), the room grows
// as entries come. Room reserved and not filled costs no memory, since
// its pages are never touched.
constexpr off_t DirectoryBytesPerEntry = 8;
constexpr std::size_t MostEntriesExpected = std::size_t{1} << 20;

std::size_t expectedEntries(const struct stat& st) {
  if (st.st_size <= 0) return 0;
  return std::min(MostEntriesExpected, static_cast<std::size_t>(st.st_size / DirectoryBytesPerEntry));
}

// Names are read from the host this many bytes of entries at a time.
constexpr std::size_t EntryBuffer = 64 * 1024;

// Reads hostDir from the host and keeps the reading.
std::shared_ptr<const Listing> readDirectory(const std::string& hostDir) {
  timespec began{};
  clock_gettime(CLOCK_REALTIME_COARSE, &began);
  const Descriptor dir(open(hostDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) {
    KeptReadings& all = kept();
    if (const auto it = all.byPath.find(hostDir); it != all.byPath.end()) all.erase(it);
    return nullptr;
  }
  ++readCount;
  struct stat st {};
  const bool identified = fstat(dir.get(), &st) == 0;

  // The names go into blocks that never move, so that views of them stay
  // good while more are read.
  std::vector<std::unique_ptr<char[]>> blocks;
  std::size_t blockSize = 0;
  std::size_t blockFree = 0;
  std::vector<std::string_view> names;
  std::vector<std::uint8_t> types;
  if (identified) {
    names.reserve(expectedEntries(st));
    types.reserve(names.capacity());
  }
  alignas(8) char buffer[EntryBuffer];
  for (;;) {
    const ssize_t got = getdents64(dir.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
      // The hidden new files of replacements are no entries to DOS; one whose
      // program has gone was left by a kill, and goes.
      bool stale = false;
      if (name[0] == '.' && isReplacementTemporary(name, stale)) {
        if (stale) unlinkat(dir.get(), name, 0);
        continue;
      }
      const std::size_t length = std::strlen(name);
      if (length > blockFree) {
        blockSize = std::max(NameBlock, length);
        blockFree = blockSize;
        blocks.emplace_back(new char[blockSize]);
      }
      char* text = blocks.back().get() + (blockSize - blockFree);
      std::memcpy(text, name, length);
      blockFree -= length;
      names.emplace_back(text, length);
      types.push_back(entry->d_type);
    }
  }

  // The names keep the order the host gave them; the listing sorts them
  // as far as it is read.
  names83::ShortNameTable& table = tables()[hostDir];
  std::vector<std::uint32_t> numbers;
  table.assign(names, numbers, names83::ShortNameTable::AliasOrder::ByHostName);
  auto listing = std::make_shared<const Listing>(table, std::move(numbers), types, false);

  KeptReadings& all = kept();
  KeptReading& reading = all.byPath[hostDir];
  if (reading.listing) all.entries -= reading.listing->size();
  all.entries += listing->size();
  reading.device = st.st_dev;
  reading.inode = st.st_ino;
  reading.modified = st.st_mtim;
  reading.reusable = identified && settledBefore(st.st_mtim, began);
  reading.lastUse = ++useClock;
  reading.listing = listing;
  dropOldReadings(hostDir);
  return listing;
}

}  // namespace

Listing::Listing(const names83::ShortNameTable& table, std::vector<std::uint32_t> numbers,
                 const std::vector<std::uint8_t>& types, bool sorted)
    : table_(&table), numbers_(std::move(numbers)), sortedCount_(sorted ? numbers_.size() : 0), kinds_(table.size(), 0) {
  for (std::size_t i = 0; i < numbers_.size(); ++i) kinds_[numbers_[i]] = static_cast<std::uint8_t>(types[i] + 1);
}

Named Listing::named(std::uint32_t number) const {
  return Named{table_->hostName(number), table_->shortName(number), static_cast<unsigned char>(kinds_[number] - 1)};
}

// The first run sorted holds a catalogue's worth of entries; each later
// one doubles what is sorted, and once that would be most of the
// directory the whole of it is sorted.
constexpr std::size_t FirstSortedRun = 2048;

void Listing::sortThrough(std::size_t i) const {
  const std::size_t size = numbers_.size();
  std::size_t want = std::max({i + 1, 2 * sortedCount_, FirstSortedRun});
  if (want >= size / 2) want = size;
  const std::uint32_t* rest = numbers_.data() + sortedCount_;
  const std::vector<NameKey> order = orderSmallest(size - sortedCount_, want - sortedCount_,
                                                   [&](std::size_t k) { return table_->hostName(rest[k]); });
  std::vector<std::uint32_t> reordered(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) reordered[k] = rest[order[k].index];
  std::copy(reordered.begin(), reordered.end(), numbers_.begin() + static_cast<std::ptrdiff_t>(sortedCount_));
  sortedCount_ = want;
}

Named Listing::at(std::size_t i) const {
  if (i >= sortedCount_) sortThrough(i);
  return named(numbers_[i]);
}

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::uint32_t Listing::firstFolded(std::string_view typed) const {
  constexpr std::uint32_t None = names83::ShortNameTable::None;
  if (foldedLookups_ == 0) {
    // One lookup costs a scan; an index pays off from the second on.
    foldedLookups_ = 1;
    std::uint32_t best = None;
    for (const std::uint32_t number : numbers_) {
      const std::string_view name = table_->hostName(number);
      if (equalsIgnoringCase(name, typed) && (best == None || name < table_->hostName(best))) best = number;
    }
    return best;
  }
  if (foldedLookups_ == 1) {
    foldedLookups_ = 2;
    auto hashOf = [this](std::uint32_t number) { return names83::hashNameFolded(table_->hostName(number)); };
    for (const std::uint32_t number : numbers_) {
      const std::string_view name = table_->hostName(number);
      const std::size_t slot =
          folded_.find(hashOf(number), [&](std::uint32_t other) { return equalsIgnoringCase(table_->hostName(other), name); });
      if (slot == names83::SlotIndex::NotFound) {
        folded_.insert(number, hashOf(number), hashOf);
      } else if (name < table_->hostName(folded_.numberAt(slot))) {
        folded_.replaceAt(slot, number);
      }
    }
  }
  const std::size_t slot = folded_.find(names83::hashNameFolded(typed),
                                        [&](std::uint32_t other) { return equalsIgnoringCase(table_->hostName(other), typed); });
  return slot == names83::SlotIndex::NotFound ? None : folded_.numberAt(slot);
}

Named Listing::find(std::string_view typed) const {
  if (typed.empty()) return {};
  const std::uint32_t byShortName = table_->numberOfShort(names83::upperAscii(typed));
  if (present(byShortName)) return named(byShortName);
  return findHost(typed);
}

Named Listing::findHost(std::string_view hostName) const {
  if (hostName.empty()) return {};
  const std::uint32_t byHostName = table_->numberOf(hostName);
  if (present(byHostName)) return named(byHostName);
  const std::uint32_t byFolded = firstFolded(hostName);
  if (byFolded != names83::ShortNameTable::None) return named(byFolded);
  return {};
}

std::shared_ptr<const Listing> listDirectory(const std::string& hostDir) {
  std::map<std::string, KeptReading>& all = kept().byPath;
  const auto it = all.find(hostDir);
  if (it != all.end() && it->second.reusable) {
    struct stat st {};
    if (stat(hostDir.c_str(), &st) == 0 && st.st_dev == it->second.device && st.st_ino == it->second.inode &&
        sameTime(st.st_mtim, it->second.modified)) {
      it->second.lastUse = ++useClock;
      return it->second.listing;
    }
  }
  return readDirectory(hostDir);
}

std::string shortNameIn(const std::string& hostDir, const std::string& hostName) {
  if (listDirectory(hostDir)) {
    const std::string_view shortName = tables()[hostDir].find(hostName);
    if (!shortName.empty()) return std::string(shortName);
  }
  return names83::upperAscii(hostName);
}

std::uint64_t directoryReads() { return readCount; }

}  // namespace dos::host
