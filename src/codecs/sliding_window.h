// SlidingWindow: the last bytes a dictionary decoder produced, as a ring of
// a power-of-two size, out of which its matches copy.
//
// A copy goes one byte at a time, so an overlapping copy (a source fewer
// bytes back than its length) repeats bytes as the formats require; each
// byte lands in the window and in the caller's output area together.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace codecs {

template <std::size_t MaxSize>
class SlidingWindow {
  static_assert((MaxSize & (MaxSize - 1)) == 0, "the window is a power of two");

 public:
  // A window of `size` bytes (a power of two, at most MaxSize), every one
  // `byte`, the next byte to be written at `start`.
  void reset(std::size_t size, unsigned char byte, std::size_t start) {
    mask_ = size - 1;
    std::fill(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(size), byte);
    position_ = start & mask_;
    copyLeft_ = 0;
  }
  std::size_t position() const { return position_; }
  // The ring position `back` bytes behind the next one written (back >= 1;
  // reduced modulo the size).
  std::size_t behind(std::size_t back) const { return (position_ - back) & mask_; }
  std::size_t wrap(std::size_t position) const { return position & mask_; }

  void put(unsigned char byte) {
    bytes_[position_] = byte;
    position_ = (position_ + 1) & mask_;
  }
  // A match of length bytes from `back` bytes behind the next one written
  // (reduced modulo the size); copyOn delivers it, as much as the output
  // has room for each time.
  void startCopy(std::size_t back, std::size_t length) {
    copyFrom_ = behind(back);
    copyLeft_ = length;
  }
  bool copying() const { return copyLeft_ != 0; }
  // count bytes (at most back) from back bytes behind the next one written
  // into out; the window stays as it is.
  void copyBehind(std::size_t back, unsigned char* out, std::size_t count) const {
    std::size_t from = behind(back);
    for (std::size_t i = 0; i < count; ++i, from = (from + 1) & mask_) out[i] = bytes_[from];
  }
  // Bytes a decoder wrote elsewhere join the window as put would put them;
  // of a stretch longer than the window only its end stays.
  void append(const unsigned char* bytes, std::size_t count) {
    const std::size_t size = mask_ + 1;
    if (count > size) {
      position_ = (position_ + count - size) & mask_;
      bytes += count - size;
      count = size;
    }
    const std::size_t first = std::min(count, size - position_);
    std::copy_n(bytes, first, bytes_.begin() + static_cast<std::ptrdiff_t>(position_));
    std::copy_n(bytes + first, count - first, bytes_.begin());
    position_ = (position_ + count) & mask_;
  }
  // Up to room bytes of the pending match into out; answers how many.
  std::size_t copyOn(unsigned char* out, std::size_t room) {
    const std::size_t count = copyLeft_ < room ? copyLeft_ : room;
    std::size_t from = copyFrom_;
    std::size_t at = position_;
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned char byte = bytes_[from];
      from = (from + 1) & mask_;
      bytes_[at] = byte;
      at = (at + 1) & mask_;
      out[i] = byte;
    }
    position_ = at;
    copyFrom_ = from;
    copyLeft_ -= count;
    return count;
  }

 private:
  std::array<unsigned char, MaxSize> bytes_{};
  std::size_t mask_ = MaxSize - 1;
  std::size_t position_ = 0;
  std::size_t copyFrom_ = 0;
  std::size_t copyLeft_ = 0;
};

}  // namespace codecs
