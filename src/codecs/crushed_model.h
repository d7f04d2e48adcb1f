// CrushedModel: the table, ages, coding mode and code width of a crushed
// member (ARC method 10), as the decoder and the test encoder both keep
// them, step for step.
//
// Symbols 0 to 255 are bytes, 256 ends the member, 257 to 8191 are table
// entries. Once the table is full, a new entry replaces the first entry of
// the lowest age found by a scan that ages the entries it passes, so that
// strings in use (refreshed to age 4 whenever they are sent) stay.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "codecs/lzw_string.h"

namespace codecs {

class CrushedModel {
 public:
  static constexpr int TableSize = 8192;
  static constexpr int EndCode = 256;
  static constexpr int FirstEntry = 257;
  static constexpr int MaxWidth = 13;
  static constexpr std::uint16_t NoParent = LzwNoPredecessor;
  static constexpr int HistorySize = 500;
  // Direct coding pays once three strings in four of the last 500 symbols.
  static constexpr int DirectThreshold = 375;
  static constexpr std::uint8_t FreshAge = 4;
  static constexpr std::uint8_t NewAge = 2;

  void reset() {
    for (int i = 0; i < 256; ++i) {
      parent_[i] = NoParent;
      last_[i] = static_cast<std::uint8_t>(i);
    }
    parent_[EndCode] = NoParent;
    last_[EndCode] = 0;
    age_.fill(0);
    for (int i = 0; i <= EndCode; ++i) age_[i] = FreshAge;
    history_.fill(0);
    strings_ = 0;
    historyAt_ = 0;
    nextFree_ = FirstEntry;
    width_ = 1;
    direct_ = false;
    limit_ = widthLimit();
    scan_ = FirstEntry;
  }

  int nextFree() const { return nextFree_; }
  int width() const { return width_; }
  bool direct() const { return direct_; }
  std::uint16_t predecessor(int entry) const { return parent_[entry]; }
  std::uint8_t suffix(int entry) const { return last_[entry]; }
  std::uint8_t age(int entry) const { return age_[entry]; }
  void setAge(int entry, std::uint8_t age) { age_[entry] = age; }

  // The history of the last 500 symbols, and the mode it asks for. A switch
  // moves the width limit, never the width.
  // The counts stay in locals: a store into the history, an array of
  // bytes, could otherwise alias them and cost a reload each.
  void noteSymbol(bool string) {
    const int at = historyAt_;
    const std::uint8_t now = string ? 1 : 0;
    const int strings = strings_ - history_[at] + now;
    history_[at] = now;
    strings_ = strings;
    historyAt_ = at + 1 == HistorySize ? 0 : at + 1;
    const bool wanted = strings >= DirectThreshold;
    if (wanted != direct_) {
      direct_ = wanted;
      limit_ = widthLimit();
    }
  }

  // Where the next entry goes: the next free one, or once the table is full
  // the entry the ageing scan picks. The scan ages each entry it passes
  // and stops at the first that was 1 or 0 old, the lowest age it has met,
  // so that entry is the one chosen. Only a scan that goes all the way
  // round meets none; every entry is then a year older, and the first of
  // the lowest is looked for again.
  int placeForEntry() {
    if (nextFree_ < TableSize) return nextFree_++;
    std::uint8_t* const age = age_.data();
    const int start = scan_;
    int at = start;
    do {
      at = at == TableSize - 1 ? FirstEntry : at + 1;
      // Eight ages at a time while eight lie before the table's end and
      // the scan's start: all of them 2 or more old are aged at once.
      if constexpr (std::endian::native == std::endian::little) {
        while (at + 8 <= TableSize && (at > start || at + 8 <= start)) {
          std::uint64_t eight = 0;
          std::memcpy(&eight, age + at, sizeof eight);
          const std::uint64_t young = youngMask(eight);
          if (young != 0) {
            const int k = std::countr_zero(young) / 8;
            const std::uint64_t below = (std::uint64_t{1} << (8 * k)) - 1;
            eight = (eight - (Ones & below)) & ~(std::uint64_t{0xFF} << (8 * k));
            std::memcpy(age + at, &eight, sizeof eight);
            scan_ = at + k;
            return at + k;
          }
          eight -= Ones;
          std::memcpy(age + at, &eight, sizeof eight);
          at += 8;
          if (at == TableSize) at = FirstEntry;
        }
      }
      const int was = age[at];
      if (was <= 1) {
        age[at] = 0;
        scan_ = at;
        return at;
      }
      age[at] = static_cast<std::uint8_t>(was - 1);
    } while (at != start);
    int chosen = start;
    int lowest = FreshAge + 1;
    do {
      at = at == TableSize - 1 ? FirstEntry : at + 1;
      if (age[at] < lowest) {
        lowest = age[at];
        chosen = at;
      }
    } while (at != start);
    return chosen;
  }
  void store(int entry, std::uint16_t parent, std::uint8_t byte) {
    parent_[entry] = parent;
    last_[entry] = byte;
    age_[entry] = NewAge;
  }

  // At most one step of width after each symbol.
  void updateWidth() {
    if (nextFree_ - FirstEntry >= limit_ && width_ < MaxWidth) {
      ++width_;
      limit_ = widthLimit();
    }
  }

 private:
  static constexpr std::uint64_t Ones = 0x0101010101010101;
  // A bit in each byte of eight ages that is 1 or 0 old: ages are below
  // 128, so with bit 0 cleared a byte is zero only for those, and the
  // lowest bit set marks the first of them exactly.
  static std::uint64_t youngMask(std::uint64_t eight) {
    const std::uint64_t even = eight & ~Ones;
    return (even - Ones) & ~even & (Ones << 7);
  }

  int widthLimit() const {
    const int span = 1 << width_;
    if (!direct_) return span;
    return span > 256 ? span - 256 : 0;
  }

  std::array<std::uint16_t, TableSize> parent_{};
  std::array<std::uint8_t, TableSize> last_{};
  std::array<std::uint8_t, TableSize> age_{};
  std::array<std::uint8_t, HistorySize> history_{};
  int strings_ = 0;
  int historyAt_ = 0;
  int nextFree_ = FirstEntry;
  int width_ = 1;
  int limit_ = 2;
  bool direct_ = false;
  int scan_ = FirstEntry;
};

}  // namespace codecs
