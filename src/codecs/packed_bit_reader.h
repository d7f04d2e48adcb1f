// The bit readers of the PAK methods and the CP/M packed files, over a
// ByteInput: LSB-first (the PAK methods take each byte from bit 0 upward)
// and MSB-first (crunched and CrLZH files take it from bit 7 down).
//
// Both keep up to 64 bits in hand and top them up a byte at a time from the
// window at hand, asking for a refill only when fewer bits than needed are
// left. So they may take up to seven bytes beyond the last bit a decoder
// uses; a decoder that reads a trailer after its data (the checksum of the
// CP/M formats) takes it from the bits in hand through alignToByte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/byte_input.h"

namespace codecs {

// What the two orders share: the input, the bits in hand, and the filling.
// Order says where a new byte goes in the 64-bit holder.
template <class Order>
class BitReaderBase {
 public:
  void reset(ByteInput& input) {
    input_ = &input;
    bits_ = 0;
    count_ = 0;
  }
  // At least n (at most 57) bits in hand, or false when the input ended
  // first; peek then still answers, with zero bits past the end.
  bool need(int n) {
    if (count_ >= n) return true;
    return fill(n);
  }
  int count() const { return count_; }
  // Drops the bits up to the next byte boundary of the stream.
  void alignToByte() { static_cast<Order*>(this)->skip(count_ % 8); }
  // n bits taken, or false (nothing taken) when the input ended first.
  bool get(int n, std::uint32_t& value) {
    if (!need(n)) return false;
    value = static_cast<Order*>(this)->peek(n);
    static_cast<Order*>(this)->skip(n);
    return true;
  }

 protected:
  bool fill(int n) {
    for (;;) {
      if (input_->available() == 0 && !input_->refill()) return count_ >= n;
      const unsigned char* bytes = input_->data();
      std::size_t take = static_cast<std::size_t>(64 - count_) / 8;
      if (take > input_->available()) take = input_->available();
      for (std::size_t i = 0; i < take; ++i) {
        static_cast<Order*>(this)->put(bytes[i]);
        count_ += 8;
      }
      input_->advance(take);
      if (count_ >= n) return true;
    }
  }

  ByteInput* input_ = nullptr;
  std::uint64_t bits_ = 0;
  int count_ = 0;
};

// The first bit read is bit 0 of a value.
class LsbBitReader : public BitReaderBase<LsbBitReader> {
 public:
  // The next n (at most 32) bits, without taking them.
  std::uint32_t peek(int n) const { return static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1)); }
  void skip(int n) {
    bits_ >>= n;
    count_ -= n;
  }

 private:
  friend class BitReaderBase<LsbBitReader>;
  void put(unsigned char byte) { bits_ |= std::uint64_t{byte} << count_; }
};

// The first bit read is the most significant bit of a value.
class MsbBitReader : public BitReaderBase<MsbBitReader> {
 public:
  std::uint32_t peek(int n) const { return n == 0 ? 0 : static_cast<std::uint32_t>(bits_ >> (64 - n)); }
  void skip(int n) {
    bits_ <<= n;   // n stays below 64
    count_ -= n;
  }

 private:
  friend class BitReaderBase<MsbBitReader>;
  void put(unsigned char byte) { bits_ |= std::uint64_t{byte} << (56 - count_); }
};

}  // namespace codecs
