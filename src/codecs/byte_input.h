// ByteInput: the bytes a codec reads, a window of them at a time.
//
// The window [next, end) is what is at hand. When it runs out, the refill
// callback (with the context its owner gave) lays out the next window
// through setWindow, or answers false at the end of the input or after a
// read fault; the codec cannot tell which, and the owner keeps the reason.
// A refill is asked for only once the window is empty, so the owner knows
// that every byte of the last window was taken.
//
// Codecs take single bytes through get() and, on their fast paths, whole
// stretches straight from the window (available, data, advance).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace codecs {

// What get() answers at the end of the input: any answer above 255.
inline constexpr unsigned EndOfInput = 0xFFFF;

class ByteInput {
 public:
  using Refill = bool (*)(void* context, ByteInput& input);

  ByteInput() = default;
  ByteInput(Refill refiller, void* context) : refill_(refiller), context_(context) {}
  // All of bytes at once, and no refill.
  explicit ByteInput(std::span<const unsigned char> bytes) { setWindow(bytes.data(), bytes.size()); }

  void setWindow(const unsigned char* first, std::size_t count) {
    next_ = first;
    end_ = first + count;
  }

  // The next byte, or EndOfInput.
  unsigned get() {
    if (next_ != end_) return *next_++;
    return refillAndGet();
  }
  // Makes at least one byte available; false at the end.
  bool refill() {
    if (next_ != end_) return true;
    return refill_ != nullptr && refill_(context_, *this) && next_ != end_;
  }

  std::size_t available() const { return static_cast<std::size_t>(end_ - next_); }
  const unsigned char* data() const { return next_; }
  void advance(std::size_t count) { next_ += count; }

 private:
  unsigned refillAndGet() {
    if (!refill()) return EndOfInput;
    return *next_++;
  }

  const unsigned char* next_ = nullptr;
  const unsigned char* end_ = nullptr;
  Refill refill_ = nullptr;
  void* context_ = nullptr;
};

// The block form of a byte-wise stage: up to room bytes of source.get()
// into out; fewer only at its end.
template <class Source>
std::size_t readByteWise(Source& source, unsigned char* out, std::size_t room) {
  std::size_t written = 0;
  while (written < room) {
    const unsigned byte = source.get();
    if (byte > 255) break;
    out[written++] = static_cast<unsigned char>(byte);
  }
  return written;
}

}  // namespace codecs
