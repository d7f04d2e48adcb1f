// Internal to the platform layer: a host directory as DOS sees it, each
// entry with its 8.3 name. One name table per directory lives for the
// whole process (see names83.h), keyed by the directory's host path.
//
//     std::shared_ptr<const Listing> listing = listDirectory("/srv/c/sub");
//     if (!listing) ...                                  // cannot be read
//     for (std::size_t i = 0; i < listing->size(); ++i)
//       listing->at(i).shortName ...                     // by host name
//     const Named found = listing->find("MYNOTE~1.TEX"); // a typed component
//
// A listing is a snapshot: a search that holds one walks the directory as
// it was when the search began, while later calls may read it afresh. The
// texts it answers stay valid for the life of the process.
//
// A directory is read from the host again only when it may have changed
// (through this program or any other) since the last reading: a reading
// is reused while the directory is the same one (device and inode) with
// the same modification time, and only when that time was already in the
// past when the reading began. A change made in the same clock tick as a
// reading may leave the time where it was, so such a reading is never
// reused; nor is one whose time has whole seconds only (a file system that
// keeps coarse times) until two more seconds have gone by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/names83.h"

namespace dos::host {

// One entry: its host name, its 8.3 name (NAME.EXT, upper case) and the
// host's entry type as the directory gave it (DT_DIR, DT_REG, DT_LNK ...;
// 0, DT_UNKNOWN, when it gave none). Names empty when no entry is meant.
struct Named {
  std::string_view hostName;
  std::string_view shortName;
  unsigned char type = 0;
  bool found() const { return !hostName.empty(); }
};

// The entries of a directory without "." and "..", as read at one time.
class Listing {
 public:
  // numbers: the table entries of the directory's names; sorted tells
  // whether they are already in host-name order.
  Listing(const names83::ShortNameTable& table, std::vector<std::uint32_t> numbers,
          const std::vector<std::uint8_t>& types, bool sorted);
  // The host's entry type (DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN ...) of the entry at position i.
  unsigned char typeAt(std::size_t i) const {
    if (i >= sortedCount_) sortThrough(i);
    return static_cast<unsigned char>(kinds_[numbers_[i]] - 1);
  }

  std::size_t size() const { return numbers_.size(); }
  // The entry at position i in host-name order (byte order).
  Named at(std::size_t i) const;
  // The entry a typed component names: the one whose 8.3 name it is (case
  // ignored), else the host name it spells exactly, else the first host
  // name it spells with case ignored.
  Named find(std::string_view typed) const;
  // The entry a host name names: the one it spells exactly, else the first
  // it spells with case ignored. 8.3 names are not looked at, so that a
  // host name that happens to be another entry's alias finds nothing.
  Named findHost(std::string_view hostName) const;

 private:
  bool present(std::uint32_t number) const { return number < kinds_.size() && kinds_[number] != 0; }
  Named named(std::uint32_t number) const;
  // Puts positions 0 to i, at least, in host-name order.
  void sortThrough(std::size_t i) const;
  std::uint32_t firstFolded(std::string_view typed) const;

  const names83::ShortNameTable* table_;
  // Table entries. The first sortedCount_ are the smallest host names in
  // order, the rest in any order: a caller that reads only the start of a
  // big directory (the catalogue takes 1,024 entries) has only that much
  // sorted.
  mutable std::vector<std::uint32_t> numbers_;
  mutable std::size_t sortedCount_;
  std::vector<std::uint8_t> kinds_;              // by table entry number: 0 absent, else the host's entry type + 1
  // Case-ignoring lookups: the first scans, later ones use an index of the
  // first entry (by host name) of each spelling.
  mutable unsigned foldedLookups_ = 0;
  mutable names83::SlotIndex folded_;
};

// The directory at hostDir; nullptr when it cannot be read.
std::shared_ptr<const Listing> listDirectory(const std::string& hostDir);

// The 8.3 name of hostName in hostDir (upper-case host name when the
// directory cannot be listed or no longer holds it and never did).
std::string shortNameIn(const std::string& hostDir, const std::string& hostName);

// How many times a directory has been read from the host so far, for
// tests of how often that happens (a test hook: test_hooks.h).
std::uint64_t directoryReads();

}  // namespace dos::host
