// LzWindow: the recent output of an LZ77 decoder (distilled members, CrLZH
// files) and the match it is copying, which may wait for room in the
// caller's area from one read to the next.
//
// The decoder writes its output straight into the caller's area, and a
// match copies from the area itself while it reaches back no further than
// the area's start; only the bytes of earlier reads come from the ring.
// Once a read is done, keep() lays the area's last bytes into the ring, so
// a byte goes into the ring once a read rather than once per byte.
//
// The ring is twice the longest distance and starts filled with the byte
// the format gives to positions before the start: until the output has
// gone round once, a distance reaching back past the start lands in the
// half not yet written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace codecs {

template <std::size_t LongestDistance>
class LzWindow {
 public:
  void reset(unsigned char before) {
    ring_.fill(before);
    position_ = 0;
    left_ = 0;
    distance_ = 0;
  }
  // The bytes produced before the current area.
  std::uint64_t position() const { return position_; }
  bool matching() const { return left_ != 0; }

  void startMatch(std::uint32_t length, std::uint32_t distance) {
    left_ = length;
    distance_ = distance;
  }
  // A match started and copied as far as it goes: at once, in steps of
  // eight, when it lies within the area, overlaps none of its own bytes
  // within a step, and fits with the last step's overhang.
  void match(const unsigned char* begin, unsigned char*& out, unsigned char* end, std::uint32_t length,
             std::uint32_t distance) {
    if (distance >= 8 && distance <= static_cast<std::size_t>(out - begin) &&
        static_cast<std::size_t>(end - out) >= std::size_t{length} + 7) {
      unsigned char* const at = out;
      for (std::size_t i = 0; i < length; i += 8) std::memcpy(at + i, at - distance + i, 8);
      out = at + length;
      return;
    }
    startMatch(length, distance);
    copy(begin, out, end);
  }
  // As much of the match as fits before end, at out in the area that
  // starts at begin. A match may repeat the bytes it makes, so a source
  // closer than eight bytes goes byte by byte; a farther one in steps of
  // eight while the area has room for the last step's overhang, which the
  // next bytes write over.
  void copy(const unsigned char* begin, unsigned char*& out, unsigned char* end) {
    std::size_t count = static_cast<std::size_t>(end - out);
    if (count > left_) count = left_;
    left_ -= static_cast<std::uint32_t>(count);
    const std::size_t back = distance_;
    const std::size_t made = static_cast<std::size_t>(out - begin);
    unsigned char* const at = out;
    out = at + count;
    if (back <= made) {
      const unsigned char* const from = at - back;
      if (back >= 8 && static_cast<std::size_t>(end - at) >= count + 7) {
        for (std::size_t i = 0; i < count; i += 8) std::memcpy(at + i, from + i, 8);
      } else {
        for (std::size_t i = 0; i < count; ++i) at[i] = from[i];
      }
      return;
    }
    // Reaching back before the area: those bytes come from the ring, the
    // rest (an overlapping match) from the area as it is written.
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t source = made + i;   // the area's index of this byte
      at[i] = source >= back ? begin[source - back]
                             : ring_[static_cast<std::size_t>((position_ + source - back) & Mask)];
    }
  }
  // The area [begin, end) is done: the bytes a later match may reach join
  // the ring.
  void keep(const unsigned char* begin, const unsigned char* end) {
    const auto made = static_cast<std::size_t>(end - begin);
    std::size_t left = made < LongestDistance ? made : LongestDistance;
    const unsigned char* from = end - left;
    std::uint64_t position = position_ + made - left;
    while (left != 0) {
      const auto to = static_cast<std::size_t>(position & Mask);
      const std::size_t part = left < Size - to ? left : Size - to;
      std::memcpy(&ring_[to], from, part);
      from += part;
      position += part;
      left -= part;
    }
    position_ += made;
  }

 private:
  static constexpr std::size_t Size = 2 * LongestDistance;
  static constexpr std::size_t Mask = Size - 1;
  static_assert((Size & Mask) == 0, "the ring is a power of two");

  std::array<unsigned char, Size> ring_{};
  std::uint64_t position_ = 0;
  std::uint32_t left_ = 0;
  std::uint32_t distance_ = 0;
};

}  // namespace codecs
