// PrefixCode: a prefix code of up to 16-bit codes, built from a length for
// each symbol, decoded through a BitReader.
//
// Both builders leave the codes of one length as a run of consecutive
// L-bit numbers (first bit read = most significant), so a code is told by
// its length L, the first number of that length and the count of them: a
// code of L bits matches when it lies in the run of length L, tried from
// the shortest length up. That is also what reading one bit at a time and
// stopping at the first code of the bits read so far does, even for codes
// that leave bit patterns unused. A table of FastBits-bit patterns answers
// the short codes in one look-up; the rest go the long way.
#pragma once

#include <array>
#include <cstdint>

#include "codecs/bit_reader.h"

namespace codecs {

inline constexpr int LongestPrefixCode = 16;

template <int Symbols, int FastBits, BitOrder Order>
class PrefixCode {
 public:
  // Canonical codes (LZH): by increasing length, and among equal lengths by
  // increasing symbol; length 0 = unused. False when a length is above 16
  // or the lengths over-fill the code space.
  bool buildCanonical(const std::uint8_t* lengths, int count) {
    if (!countLengths(lengths, count, true)) return false;
    std::uint32_t next = 0;
    int placed = 0;
    for (int length = 1; length <= LongestPrefixCode; ++length) {
      next = (next + (length > 1 ? count_[length - 1] : 0)) << (length > 1 ? 1 : 0);
      first_[length] = next;
      offset_[length] = static_cast<std::uint16_t>(placed);
      placed += count_[length];
    }
    std::array<int, LongestPrefixCode + 1> fill{};
    for (int symbol = 0; symbol < count; ++symbol) {
      const int length = lengths[symbol];  // checked above; 0 = unused
      if (length != 0 && length <= LongestPrefixCode)
        symbols_[offset_[length] + fill[length]++] = static_cast<std::uint16_t>(symbol);
    }
    buildFast();
    return true;
  }

  // The Shannon-Fano codes of imploded ZIP members: the symbols ordered by
  // length, equal lengths by increasing value; walking that order from its
  // end (longest codes, highest value first), a 16-bit number grows by an
  // increment of 2^(16 - L) that changes whenever the length changes, and a
  // symbol's code is the top L bits of it. Every length is 1 to 16. False
  // when the lengths over-fill the code space.
  bool buildImplode(const std::uint8_t* lengths, int count) {
    if (!countLengths(lengths, count, false)) return false;
    // Offsets of each length in walk order: longest lengths first.
    int placed = 0;
    for (int length = LongestPrefixCode; length >= 1; --length) {
      offset_[length] = static_cast<std::uint16_t>(placed);
      placed += count_[length];
    }
    // Within one length the walk takes the highest value first.
    std::array<int, LongestPrefixCode + 1> fill{};
    for (int symbol = count - 1; symbol >= 0; --symbol) {
      const int length = lengths[symbol];  // checked above: 1 to 16
      if (length <= LongestPrefixCode) symbols_[offset_[length] + fill[length]++] = static_cast<std::uint16_t>(symbol);
    }
    std::uint32_t code = 0;
    std::uint32_t increment = 0;
    for (int length = LongestPrefixCode; length >= 1; --length) {
      if (count_[length] == 0) continue;
      code += increment;  // the step into this length is the longer length's increment
      first_[length] = code >> (LongestPrefixCode - length);
      increment = std::uint32_t{1} << (LongestPrefixCode - length);
      code += increment * (count_[length] - 1u);
    }
    buildFast();
    return true;
  }

  // One symbol, decoded with no bits at all (an LZH table whose count is 0).
  void buildSingle(int symbol) {
    single_ = true;
    singleSymbol_ = symbol;
  }

  // Calls visit(symbol, code, length) for every symbol that has a code (for
  // the encoders, which write the same codes).
  template <typename Visit>
  void forEachCode(Visit visit) const {
    for (int length = 1; length <= LongestPrefixCode; ++length)
      for (std::uint32_t i = 0; i < count_[length]; ++i)
        visit(static_cast<int>(symbols_[offset_[length] + i]), first_[length] + i, length);
  }

  // The next symbol, or -1 when the bits match no code (damage).
  int decode(BitReader<Order>& bits) const {
    if (single_) return singleSymbol_;
    bits.need(LongestPrefixCode);
    const std::uint16_t entry = fast_[bits.peek(FastBits)];
    if (entry != 0) {
      bits.drop(entry & 31);
      return (entry >> 5) - 1;
    }
    const std::uint32_t window = bits.peek(LongestPrefixCode);
    std::uint32_t code = 0;
    for (int length = 1; length <= LongestPrefixCode; ++length) {
      code = (code << 1) | bitAt(window, LongestPrefixCode, length);
      if (code - first_[length] < count_[length]) {
        bits.drop(length);
        return symbols_[offset_[length] + (code - first_[length])];
      }
    }
    return -1;
  }

 private:
  // The length-th bit read (from 1) of a pattern of `width` bits as peek
  // returns it.
  static std::uint32_t bitAt(std::uint32_t pattern, int width, int length) {
    if constexpr (Order == BitOrder::LsbFirst)
      return (pattern >> (length - 1)) & 1;
    else
      return (pattern >> (width - length)) & 1;
  }

  bool countLengths(const std::uint8_t* lengths, int count, bool zeroAllowed) {
    single_ = false;
    count_.fill(0);
    first_.fill(0);
    if (count > Symbols) return false;
    std::uint32_t space = 0;
    for (int symbol = 0; symbol < count; ++symbol) {
      const int length = lengths[symbol];
      if (length > LongestPrefixCode || (length == 0 && !zeroAllowed)) return false;
      if (length == 0) continue;
      ++count_[length];
      space += std::uint32_t{1} << (LongestPrefixCode - length);
    }
    return space <= (std::uint32_t{1} << LongestPrefixCode);
  }

  // Each FastBits-bit pattern read as the bit-at-a-time decoder would, up
  // to FastBits bits; 0 where the code is longer (or matches nothing).
  void buildFast() {
    for (std::uint32_t pattern = 0; pattern < fast_.size(); ++pattern) {
      std::uint16_t entry = 0;
      std::uint32_t code = 0;
      for (int length = 1; length <= FastBits; ++length) {
        code = (code << 1) | bitAt(pattern, FastBits, length);
        if (code - first_[length] < count_[length]) {
          entry = static_cast<std::uint16_t>(((symbols_[offset_[length] + (code - first_[length])] + 1) << 5) | length);
          break;
        }
      }
      fast_[pattern] = entry;
    }
  }

  std::array<std::uint32_t, LongestPrefixCode + 1> first_{};
  std::array<std::uint32_t, LongestPrefixCode + 1> count_{};
  std::array<std::uint16_t, LongestPrefixCode + 1> offset_{};
  std::array<std::uint16_t, Symbols> symbols_{};
  std::array<std::uint16_t, std::size_t{1} << FastBits> fast_{};
  bool single_ = false;
  int singleSymbol_ = 0;
};

}  // namespace codecs
