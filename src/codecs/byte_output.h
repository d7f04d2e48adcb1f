// ByteOutput: the region a codec writes into, handed on to its owner each
// time it is full.
//
// The codec stores at [position, end) and calls flush when the region is
// full (and its owner once at the end). The flush callback, with the
// context its owner gave, takes [start, position) away and answers false
// when it could not (a write fault, a full disk); the region is empty
// again either way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codecs {

class ByteOutput {
 public:
  using Flush = bool (*)(void* context, const unsigned char* bytes, std::size_t count);

  ByteOutput() = default;
  ByteOutput(unsigned char* start, unsigned char* end, Flush flusher, void* context)
      : start_(start), position_(start), end_(end), flush_(flusher), context_(context) {}

  unsigned char* start() const { return start_; }
  unsigned char* position() const { return position_; }
  unsigned char* end() const { return end_; }
  std::size_t room() const { return static_cast<std::size_t>(end_ - position_); }
  std::size_t pending() const { return static_cast<std::size_t>(position_ - start_); }
  void setPosition(unsigned char* position) { position_ = position; }

  // One byte; the region is flushed first when it is full.
  bool put(unsigned char byte) {
    if (position_ == end_ && !flush()) return false;
    *position_++ = byte;
    return true;
  }
  bool flush() {
    const std::size_t count = pending();
    position_ = start_;
    return count == 0 || (flush_ != nullptr && flush_(context_, start_, count));
  }

 private:
  unsigned char* start_ = nullptr;
  unsigned char* position_ = nullptr;
  unsigned char* end_ = nullptr;
  Flush flush_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace codecs
