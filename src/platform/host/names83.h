// 8.3 names for host names: which host names are valid DOS names as they
// stand, and the VFAT-style aliases ("My Notes.text" -> MYNOTE~1.TEX) that
// every other name gets. Pure functions and one table type; the directory
// listing (dir_listing.h) keeps one table per directory for the life of the
// process, so that a name once shown never comes to mean another file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dos::names83 {

// ASCII letters upper-cased, every other byte unchanged.
std::string upperAscii(std::string_view text);

// True for a character DOS allows in a name: letters, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool isShortNameChar(unsigned char ch);

// True when text is NAME or NAME.EXT with 1 to 8 and 1 to 3 valid
// characters. Case is not looked at; callers pass the upper-case form.
bool isValidShortName(std::string_view text);

// The two parts an alias is built from: the name's characters and those of
// its last extension, leading dots and blanks dropped, every other invalid
// character (a whole UTF-8 sequence at a time) as '_', upper case, not yet
// cut to length.
struct AliasBasis {
  std::string base;
  std::string ext;
};
AliasBasis aliasBasis(std::string_view hostName);

// BASE~N.EXT: as many characters of the base as leave room for "~N" in
// eight, and up to three of the extension.
std::string formatAlias(const AliasBasis& basis, unsigned number);

// The 11-character blank-padded FCB form of NAME.EXT ("." and ".." kept
// as they are).
void toFcbName(std::string_view shortName, char out[11]);

// Open addressing over 32-bit entry numbers kept by an owner that knows
// what name each number stands for: a slot holds the number + 1 (0 is
// empty), collisions probe the next slot, and at most half the slots are
// used. The owner passes each lookup a hash and a test of a number.
class SlotIndex {
 public:
  static constexpr std::size_t NotFound = static_cast<std::size_t>(-1);

  // The slot of the first number for which matches(number) holds among
  // those filed under hash, or NotFound.
  template <typename Matches>
  std::size_t find(std::uint64_t hash, Matches matches) const {
    if (slots_.empty()) return NotFound;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
      const std::uint32_t slot = slots_[at];
      if (slot == 0) return NotFound;
      if (matches(slot - 1)) return at;
    }
  }
  std::uint32_t numberAt(std::size_t slot) const { return slots_[slot] - 1; }
  // Asks the processor for the first slot of hash ahead of a find.
  void prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[static_cast<std::size_t>(hash) & (slots_.size() - 1)]);
  }
  void replaceAt(std::size_t slot, std::uint32_t number) { slots_[slot] = number + 1; }

  // Makes room for count numbers in all.
  template <typename HashOf>
  void reserve(std::size_t count, HashOf hashOf) {
    std::size_t size = std::max<std::size_t>(16, slots_.size());
    while (count * 2 > size) size *= 2;
    if (size != slots_.size()) relayout(size, hashOf);
  }

  // Files number under hash; hashOf(n) gives the hash of a number already
  // filed, for when the slots are laid out again.
  template <typename HashOf>
  void insert(std::uint32_t number, std::uint64_t hash, HashOf hashOf) {
    if ((count_ + 1) * 2 > slots_.size()) relayout(std::max<std::size_t>(16, slots_.size() * 2), hashOf);
    place(number, hash);
    ++count_;
  }

 private:
  template <typename HashOf>
  void relayout(std::size_t size, HashOf hashOf) {
    std::vector<std::uint32_t> old(size, 0);
    old.swap(slots_);
    for (const std::uint32_t slot : old) {
      if (slot != 0) place(slot - 1, hashOf(slot - 1));
    }
  }

  void place(std::uint32_t number, std::uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = number + 1;
  }

  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

// Hashes of names: of the bytes, and of the bytes with ASCII letters
// upper-cased (names equal but for case hash alike).
std::uint64_t hashName(std::string_view name);
std::uint64_t hashNameFolded(std::string_view name);

// The 8.3 names given in one directory. A host name keeps the name it was
// given first, whatever is created or deleted later; names given to host
// names that have gone stay reserved. Each name given is an entry with a
// number (0, 1, ... in the order given); its texts stay where they are for
// the life of the table, so views of them never dangle.
class ShortNameTable {
 public:
  static constexpr std::uint32_t None = 0xFFFFFFFFu;

  ShortNameTable() = default;
  ShortNameTable(ShortNameTable&&) = default;
  ShortNameTable& operator=(ShortNameTable&&) = default;

  // Gives every name of present (the directory's host names, each once)
  // that has none yet its 8.3
  // name: its upper-case form when that is a valid 8.3 name whose stem is
  // no device name (CON, NUL, PRN), no other
  // present name has the same upper-case form and no other host name holds
  // it; else, in present's order or in host-name (byte) order as order
  // says, the alias with the smallest free
  // number. Which names are plain does not depend on the order, so a
  // listing passes its names as the host gave them and ByHostName. An alias is free when no host name holds it and no
  // present name has it as its upper-case form. numbers receives the
  // entry number of each present name, in present's order.
  enum class AliasOrder { AsGiven, ByHostName };
  void assign(const std::vector<std::string_view>& present, std::vector<std::uint32_t>& numbers, AliasOrder order);
  void assign(const std::vector<std::string>& present);   // AsGiven

  // The 8.3 name of a host name; empty when it has none yet.
  std::string_view find(std::string_view hostName) const;

  // Entries by number.
  std::uint32_t size() const { return static_cast<std::uint32_t>(entries_.size()); }
  std::uint32_t numberOf(std::string_view hostName) const;        // None when it has no name
  std::uint32_t numberOfShort(std::string_view shortName) const;  // None when no host name holds it
  std::string_view hostName(std::uint32_t number) const {
    const Entry& entry = entries_[number];
    return {blocks_[entry.block].get() + entry.offset, entry.hostLength};
  }
  std::string_view shortName(std::uint32_t number) const {
    const Entry& entry = entries_[number];
    const char* host = blocks_[entry.block].get() + entry.offset;
    if (entry.shortLength == SameAsHost) return {host, entry.hostLength};
    return {host + entry.hostLength, entry.shortLength};
  }

 private:
  // Where the host name and, right after it, the 8.3 name are kept; a
  // host name that is its own 8.3 name (README.TXT) is kept once.
  static constexpr std::uint8_t SameAsHost = 0xFF;
  struct Entry {
    std::uint32_t block;
    std::uint16_t offset;
    std::uint16_t hostLength;
    std::uint8_t shortLength;
  };

  std::uint32_t add(std::string_view host, std::uint64_t hostHash, std::string_view shortName, std::uint64_t shortHash);
  std::uint32_t numberOf(std::string_view hostName, std::uint64_t hash) const;
  std::uint32_t numberOfShort(std::string_view shortName, std::uint64_t hash) const;
  // The indexes are brought up to the entries only when a lookup needs
  // them: a directory listed once and never searched by name (a big one
  // shown at start, say) never pays for them.
  void indexHostNames() const;
  void indexShortNames() const;

  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t blockSize_ = 0;
  std::size_t blockFree_ = 0;
  mutable SlotIndex byHost_;
  mutable SlotIndex byShort_;
  mutable std::uint32_t hostIndexed_ = 0;    // entries below this number are in byHost_
  mutable std::uint32_t shortIndexed_ = 0;   // and in byShort_
};

}  // namespace dos::names83
