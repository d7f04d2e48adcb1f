// LzWindow: the recent output of an LZ77 decoder (distilled members, CrLZH
// files) and the match it is copying, which may wait for room in the
// caller's area from one read to the next.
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
  // The bytes produced so far.
  std::uint64_t position() const { return position_; }
  bool matching() const { return left_ != 0; }

  void put(unsigned char*& out, unsigned char byte) {
    ring_[position_ & Mask] = byte;
    ++position_;
    *out++ = byte;
  }
  void startMatch(std::uint32_t length, std::uint32_t distance) {
    left_ = length;
    distance_ = distance;
  }
  // As much of the match as fits before end: in one move where the source
  // and the copy neither overlap nor wrap round the ring, else byte by
  // byte, since a match may repeat the bytes it makes.
  void copy(unsigned char*& out, unsigned char* end) {
    std::size_t count = static_cast<std::size_t>(end - out);
    if (count > left_) count = left_;
    left_ -= static_cast<std::uint32_t>(count);
    std::uint64_t position = position_;
    const std::uint64_t back = distance_;
    const std::size_t from = static_cast<std::size_t>((position - back) & Mask);
    const std::size_t to = static_cast<std::size_t>(position & Mask);
    if (back >= count && from + count <= Size && to + count <= Size) {
      std::memcpy(&ring_[to], &ring_[from], count);
      std::memcpy(out, &ring_[to], count);
      out += count;
      position_ = position + count;
      return;
    }
    unsigned char* at = out;
    for (std::size_t i = 0; i < count; ++i, ++position) {
      const unsigned char byte = ring_[(position - back) & Mask];
      ring_[position & Mask] = byte;
      *at++ = byte;
    }
    out = at;
    position_ = position;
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
