/*
 * Turns a stream of 9 to 12 bit codes, high bit first, into bytes and the fault that ended it.
 * Each code is followed back through its predecessors to a string, which goes through 0x90 run
 * expansion into the output and the sum; then the previous code and the new string's first byte
 * make or recycle a table entry. The slot map serves only to choose which entry is recycled once
 * the table is full.
 */
#include "crunch_walk.h"

#include <array>
#include <cstdint>
#include <memory>

namespace codectest {

namespace {

constexpr int Entries = 4096;
// Prime and larger than Entries, so a probe with any step reaches every slot and always finds an
// empty one.
constexpr int Slots = 5003;
constexpr int None = -1;
constexpr int Reserved = -2;

class Walker {
 public:
  explicit Walker(std::span<const unsigned char> data) : data_(data) { start(); }

  WalkResult run() {
    int code = 0;
    for (;;) {
      if (!bits(width_, code)) return finish(codecs::CrunchFault::InputEnded);
      if (code == 258 || code == 259) continue;
      if (code == 256) return checkSum();
      if (code == 257) {
        start();
        continue;
      }
      // Taken before the create below, which may itself fill the table; that code must still go
      // through the skip_ branch, not reassign.
      const bool full = fullStage_ == 2;
      if (code > next_) return finish(codecs::CrunchFault::BadCode);
      // The code names the entry about to be made: the previous string plus its own first byte, so
      // after "ab" it means "aba".
      if (code == next_) {
        if (previous_ == None || full) return finish(codecs::CrunchFault::BadCode);
        create(previous_, previousFirst_, true);
        skip_ = true;
      }
      table_[static_cast<std::size_t>(code)].referenced = true;
      std::vector<unsigned char> string;
      for (int at = code; at >= 0; at = table_[static_cast<std::size_t>(at)].predecessor) {
        // A recycled entry can end up among its own predecessors. A chain without a loop has at
        // most 4096 links, so one more proves a loop.
        if (string.size() == Entries) return finish(codecs::CrunchFault::StringLoop);
        string.insert(string.begin(), table_[static_cast<std::size_t>(at)].suffix);
      }
      for (const unsigned char byte : string) expand(byte);
      const int first = string.front();
      if (full)
        reassign(previous_, first);
      else if (skip_)
        skip_ = false;
      else
        create(previous_, first, false);
      previous_ = code;
      previousFirst_ = first;
    }
  }

 private:
  struct Entry {
    int predecessor = None;
    int suffix = 0;
    bool referenced = false;
  };

  // Also runs on code 257 in mid-stream, so last_, marker_ and sum_ are left alone and a run may
  // straddle the reset.
  void start() {
    map_.fill(None);
    next_ = 0;
    width_ = 9;
    fullStage_ = 0;
    for (int c = 0; c < 256; ++c) create(None, c, true);
    for (int c = 256; c < 260; ++c) create(Reserved, 0, true);
    previous_ = None;
    skip_ = true;
  }
  static int home(int predecessor, int suffix) {
    const int q = predecessor < 0 ? Entries - 1 : predecessor;
    return ((((q >> 4) & 0xFF) ^ suffix) | ((q & 0x0F) << 8)) + 1;
  }
  static int stepOn(int slot, int step) { return slot + step < 0 ? slot + step + Slots : slot + step; }
  void create(int predecessor, int suffix, bool referenced) {
    int slot = home(predecessor, suffix);
    const int step = slot - Slots;
    while (map_[static_cast<std::size_t>(slot)] != None) slot = stepOn(slot, step);
    map_[static_cast<std::size_t>(slot)] = next_;
    table_[static_cast<std::size_t>(next_)] = {predecessor, suffix, referenced};
    // Codes widen one entry early, to 10 bits when next_ reaches 511. At 12 bits fullStage_
    // becomes 1 at 4095 and 2 at 4096, when no entry is left.
    if (++next_ >= (1 << width_) - 1) {
      if (width_ < 12)
        ++width_;
      else
        ++fullStage_;
    }
  }
  // Overwrites the first entry on the probe path that no code has used yet, leaving it in its
  // slot. If an empty slot comes first, nothing changes.
  void reassign(int predecessor, int suffix) {
    int slot = home(predecessor, suffix);
    const int step = slot - Slots;
    for (; map_[static_cast<std::size_t>(slot)] != None; slot = stepOn(slot, step)) {
      Entry& entry = table_[static_cast<std::size_t>(map_[static_cast<std::size_t>(slot)])];
      if (!entry.referenced) {
        entry.predecessor = predecessor;
        entry.suffix = suffix;
        return;
      }
    }
  }
  void expand(unsigned char byte) {
    if (marker_) {
      marker_ = false;
      // The count includes the byte already written: 'A', 0x90, 4 gives four 'A's. A count of 0
      // gives a literal 0x90, which does not become last_.
      if (byte == 0)
        put(0x90);
      else
        for (int i = 1; i < byte; ++i) put(last_);
    } else if (byte == 0x90) {
      marker_ = true;
    } else {
      put(byte);
      last_ = byte;
    }
  }
  void put(unsigned char byte) {
    out_.bytes.push_back(byte);
    sum_ = static_cast<std::uint16_t>(sum_ + byte);
  }
  bool bits(int count, int& value) {
    if (bit_ + static_cast<std::size_t>(count) > data_.size() * 8) return false;
    value = 0;
    for (int i = 0; i < count; ++i, ++bit_)
      value = (value << 1) | ((data_[bit_ / 8] >> (7 - bit_ % 8)) & 1);
    return true;
  }
  WalkResult checkSum() {
    bit_ = (bit_ + 7) / 8 * 8;
    int stored = 0;
    if (!bits(16, stored)) return finish(codecs::CrunchFault::InputEnded);
    // The sum is stored low byte first: bytes 34 12 are read as 0x3412 and swapped to 0x1234.
    stored = ((stored & 0xFF) << 8) | (stored >> 8);
    return finish(stored == sum_ ? codecs::CrunchFault::None : codecs::CrunchFault::BadChecksum);
  }
  WalkResult finish(codecs::CrunchFault fault) {
    out_.fault = fault;
    return out_;
  }

  std::span<const unsigned char> data_;
  std::size_t bit_ = 0;
  std::array<Entry, Entries> table_{};
  std::array<int, Slots> map_{};
  int next_ = 0;
  int width_ = 9;
  int fullStage_ = 0;
  int previous_ = None;
  int previousFirst_ = 0;
  bool skip_ = true;
  unsigned char last_ = 0;
  bool marker_ = false;
  std::uint16_t sum_ = 0;
  WalkResult out_;
};

}  // namespace

WalkResult walkUncrunch2(std::span<const unsigned char> data) {
  auto walker = std::make_unique<Walker>(data);
  return walker->run();
}

}  // namespace codectest
