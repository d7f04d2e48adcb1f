// The string tables of crunched files, as the decoder and the test encoder
// both keep them.
//
// Generation 2: entries in order of creation, 9 to 12-bit codes, and a map
// of 5,003 slots that repeats the packer's hashing, by which a full table
// reassigns entries whose codes were never received. Generation 1: 4,096
// slots placed by a hash of the pair (the slot is the code), slot 0 taken
// so that code 0 can end the data.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "codecs/lzw_string.h"

namespace codecs {

inline constexpr std::uint16_t CrunchNoEntry = LzwNoPredecessor;   // no predecessor; an empty slot

class CrunchTable2 {
 public:
  static constexpr int Entries = 4096;
  static constexpr int Slots = 5003;
  static constexpr std::uint16_t Reserved = 0xFFFE;   // the predecessor of the special codes
  static constexpr int EndCode = 256;
  static constexpr int ResetCode = 257;
  static constexpr int NullCode = 258;
  static constexpr int SpareCode = 259;
  static constexpr int FirstEntry = 260;
  static constexpr int MaxWidth = 12;
  static constexpr int NoneTaken = Entries;   // what reassign answers when it takes none

  // A fresh table: the bytes and the special codes, all referenced.
  void reset() {
    mapped_ = false;
    unreferenced_ = 0;
    next_ = 0;
    width_ = 9;
    fullStage_ = 0;
    for (int c = 0; c < 256; ++c) create(CrunchNoEntry, static_cast<std::uint8_t>(c), true);
    for (int c = EndCode; c < FirstEntry; ++c) create(Reserved, 0, true);
  }

  int next() const { return next_; }
  int width() const { return width_; }
  bool full() const { return fullStage_ == 2; }
  std::uint16_t predecessor(int entry) const { return entries_[entry].predecessor; }
  std::uint8_t suffix(int entry) const { return entries_[entry].suffix; }
  // The length of the entry's string. Every predecessor is a code that was
  // received, so it is referenced and never reassigned: a chain, once
  // made, stays as it is, never loops, and keeps the length it was made
  // with (at most Entries).
  int length(int entry) const { return lengths_[entry]; }
  // The entry's string into [out, out + length(entry)), last byte first.
  void writeString(int entry, unsigned char* out) const {
    unsigned char* at = out + lengths_[entry];
    do {
      *--at = entries_[entry].suffix;
      entry = entries_[entry].predecessor;
    } while (at != out);
  }
  bool referenced(int entry) const { return entries_[entry].referenced != 0; }
  void markReferenced(int entry) {
    unreferenced_ -= 1 - entries_[entry].referenced;
    entries_[entry].referenced = 1;
    if (mapped_) slots_[slotOf_[entry]] = static_cast<std::uint16_t>(entry);
  }

  void create(std::uint16_t predecessor, std::uint8_t suffix, bool referenced) {
    entries_[next_] = {predecessor, suffix, static_cast<std::uint8_t>(referenced ? 1 : 0)};
    lengths_[next_] = static_cast<std::uint16_t>(predecessor < Entries ? lengths_[predecessor] + 1 : 1);
    unreferenced_ += referenced ? 0 : 1;
    if (mapped_) mapEntry(next_);
    // The decoder runs one code behind the packer, so the width grows one
    // entry early; at 12 bits the last two entries move the table to full.
    if (++next_ >= (1 << width_) - 1) {
      if (width_ < MaxWidth)
        ++width_;
      else
        ++fullStage_;
    }
  }

  // In a full table: the first entry on the pair's probe path whose code
  // was never received takes the pair; the slot map stays as it is.
  // Answers the entry, or NoneTaken.
  int reassign(std::uint16_t predecessor, std::uint8_t suffix) {
    // Once every entry has been received, none can be taken: the probe
    // would only walk to an empty slot.
    if (unreferenced_ == 0) return NoneTaken;
    mapAll();
    int slot = home(predecessor, suffix);
    const int step = slot - Slots;
    // A slot whose entry was received holds just its number, below
    // Unreceived, and is passed over.
    const std::uint16_t held = slots_[walk(slot, step, [](std::uint16_t value) { return value >= Unreceived; })];
    // A walk that ends at an empty slot takes none: the pair then goes
    // into the spare entry, which no code names, rather than past a branch
    // that a third of the walks would mispredict.
    const int taken = held == CrunchNoEntry ? NoneTaken : held & EntryBits;
    entries_[taken].predecessor = predecessor;
    entries_[taken].suffix = suffix;
    lengths_[taken] = static_cast<std::uint16_t>(lengths_[predecessor] + 1);
    return taken;
  }

  // The entry that holds the pair, found the way the packer looks: along
  // the pair's probe path up to an empty slot. -1 when none does.
  int find(std::uint16_t predecessor, std::uint8_t suffix) {
    mapAll();
    int slot = home(predecessor, suffix);
    const int step = slot - Slots;
    for (; slots_[slot] != CrunchNoEntry; slot = probe(slot, step)) {
      const int held = slots_[slot] & EntryBits;
      const Entry& entry = entries_[held];
      if (entry.predecessor == predecessor && entry.suffix == suffix) return held;
    }
    return -1;
  }

 private:
  // The slot map is only read once the table is full (or by the packer),
  // and until then holds exactly the entries in the order they were made,
  // none of them reassigned yet: so it is built then, by making the same
  // insertions, rather than probed for every entry of every file.
  void mapAll() {
    if (mapped_) return;
    slots_.fill(CrunchNoEntry);
    for (int entry = 0; entry < next_; ++entry) mapEntry(entry);
    mapped_ = true;
  }
  void mapEntry(int entry) {
    int slot = home(entries_[entry].predecessor, entries_[entry].suffix);
    const int step = slot - Slots;
    slot = walk(slot, step, [](std::uint16_t value) { return value == CrunchNoEntry; });
    slots_[slot] = static_cast<std::uint16_t>(entry | (entries_[entry].referenced != 0 ? 0 : Unreceived));
    slotOf_[entry] = static_cast<std::uint16_t>(slot);
  }

  static int home(std::uint16_t predecessor, std::uint8_t suffix) {
    const unsigned q = predecessor >= Entries ? Entries - 1 : predecessor;
    return static_cast<int>(((((q >> 4) & 0xFF) ^ suffix) | ((q & 0x0F) << 8)) + 1);
  }
  // The first slot on the probe path from slot whose value stops the walk.
  // The probes are looked at Lookahead at a time, without a branch between
  // them: most walks end within a few, where a branch at every slot would
  // mostly be mispredicted at the last.
  template <class Stops>
  int walk(int slot, int step, Stops stops) const {
    for (;;) {
      std::array<int, Lookahead> at;
      unsigned ends = 0;
      for (int i = 0; i < Lookahead; ++i) {
        at[static_cast<std::size_t>(i)] = slot;
        ends |= static_cast<unsigned>(stops(slots_[static_cast<std::size_t>(slot)])) << i;
        slot = probe(slot, step);
      }
      if (ends != 0) return at[static_cast<std::size_t>(std::countr_zero(ends))];
    }
  }
  // Every slot is reached (5,003 is prime) and at most 4,096 are taken, so
  // a probe always meets an empty slot.
  static int probe(int slot, int step) {
    slot += step;
    return slot < 0 ? slot + Slots : slot;
  }

  struct Entry {
    std::uint16_t predecessor;
    std::uint8_t suffix;
    std::uint8_t referenced;
  };

  // A slot of the map holds its entry's number, with Unreceived added
  // while the entry's code was never received; or CrunchNoEntry.
  static constexpr std::uint16_t Unreceived = 0x8000;
  static constexpr int Lookahead = 5;
  static constexpr std::uint16_t EntryBits = Entries - 1;
  std::array<std::uint16_t, Slots> slots_{};
  std::array<std::uint16_t, Entries> slotOf_{};   // the slot that holds each entry, once mapped
  // One more than the codes: the spare entry NoneTaken.
  std::array<Entry, Entries + 1> entries_{};
  std::array<std::uint16_t, Entries + 1> lengths_{};
  bool mapped_ = false;
  int unreferenced_ = 0;   // entries whose codes were never received
  int next_ = 0;
  int width_ = 9;
  int fullStage_ = 0;
};

class CrunchTable1 {
 public:
  static constexpr int Slots = 4096;
  static constexpr int EndCode = 0;
  static constexpr int Width = 12;
  static constexpr int MoreEntries = 3839;   // after the 256 bytes: every slot but 0

  void reset() {
    slots_.fill(Slot{});
    slots_[0].used = 1;   // never matches: code 0 ends the data
    slots_[0].predecessor = Taken;
    left_ = Slots;        // no limit while the bytes go in
    for (int c = 0; c < 256; ++c) place(CrunchNoEntry, static_cast<std::uint8_t>(c));
    left_ = MoreEntries;
  }

  bool vacant(int slot) const { return slots_[slot].used == 0; }
  std::uint16_t predecessor(int slot) const { return slots_[slot].predecessor; }
  std::uint8_t suffix(int slot) const { return slots_[slot].suffix; }

  // Places the pair while room is left: its home slot, or past the end of
  // the chain that starts there. Answers the slot, or -1.
  int place(std::uint16_t predecessor, std::uint8_t suffix) {
    int chainEnd = -1;
    const int slot = target(predecessor, suffix, chainEnd);
    if (slot < 0) return -1;
    if (chainEnd >= 0) slots_[chainEnd].link = static_cast<std::uint16_t>(slot);
    --left_;
    slots_[slot] = Slot{1, suffix, 0, predecessor};
    return slot;
  }
  // Where place would put the pair now (for the packer's string just
  // defined); -1 when the table is full.
  int wouldPlace(std::uint16_t predecessor, std::uint8_t suffix) const {
    int chainEnd = -1;
    return target(predecessor, suffix, chainEnd);
  }

  // The slot holding the pair, along its chain; -1 when none does.
  int find(std::uint16_t predecessor, std::uint8_t suffix) const {
    for (int slot = home(predecessor, suffix);; slot = slots_[slot].link) {
      const Slot& at = slots_[slot];
      if (at.used != 0 && at.predecessor == predecessor && at.suffix == suffix) return slot;
      if (at.link == 0) return -1;
    }
  }

 private:
  static constexpr std::uint16_t Taken = 0xFFFE;   // slot 0's predecessor, matching no pair
  struct Slot {
    std::uint8_t used = 0;
    std::uint8_t suffix = 0;
    std::uint16_t link = 0;   // the next slot of the chain; 0 = none (slot 0 is never linked to)
    std::uint16_t predecessor = CrunchNoEntry;
  };

  // The slot for the pair, and the end of the chain to link it from (-1
  // when it goes into its home slot). Chains are only ever linked to empty
  // slots, so they end; slot 0 is never empty, so a link of 0 is none.
  int target(std::uint16_t predecessor, std::uint8_t suffix, int& chainEnd) const {
    if (left_ == 0) return -1;
    int slot = home(predecessor, suffix);
    chainEnd = -1;
    if (slots_[slot].used == 0) return slot;
    while (slots_[slot].link != 0) slot = slots_[slot].link;
    chainEnd = slot;
    int free = (slot + 101) & (Slots - 1);
    while (slots_[free].used != 0) free = (free + 1) & (Slots - 1);
    return free;
  }
  static int home(std::uint16_t predecessor, std::uint8_t suffix) {
    const std::uint32_t value = ((std::uint32_t{predecessor} + suffix) & 0xFFFF) | 0x0800;
    return static_cast<int>(((value * value) >> 6) & (Slots - 1));
  }

  std::array<Slot, Slots> slots_{};
  int left_ = 0;
};

}  // namespace codecs
