// BitReader: the bit readers of the ZIP methods (LSB-first: each byte from
// bit 0 up, the first bit read being bit 0 of a value) and of the LZH
// methods (MSB-first: each byte from bit 7 down, the first bit read being
// the most significant of a value).
//
// Up to 57 bits are kept in a 64-bit word, fetched whole stretches at a time
// from the input window. Past the end of the input the word reads as zero
// bits, so a decoder may look ahead freely (the last codes of a member often
// end in its very last byte); only taking more bits than the input held is
// an overrun, which the decoder answers as input that ended early. The owner
// bounds the input to the member's packed data, so the look-ahead never
// reaches the next header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/byte_input.h"

namespace codecs {

enum class BitOrder { LsbFirst, MsbFirst };

template <BitOrder Order>
class BitReader {
 public:
  void reset(ByteInput& input) {
    input_ = &input;
    word_ = 0;
    count_ = 0;
    ended_ = false;
    overrun_ = false;
  }

  // Makes at least `need` (at most 57) bits readable, zeros past the end.
  void ensure(int need) {
    while (count_ < need && !ended_) {
      if (input_->available() == 0 && !input_->refill()) {
        ended_ = true;
        break;
      }
      const unsigned char* bytes = input_->data();
      const std::size_t at_hand = input_->available();
      std::size_t taken = 0;
      while (count_ <= 56 && taken < at_hand) {
        const auto byte = static_cast<std::uint64_t>(bytes[taken++]);
        word_ |= Order == BitOrder::LsbFirst ? byte << count_ : byte << (56 - count_);
        count_ += 8;
      }
      input_->advance(taken);
    }
  }
  // The next n bits (1 <= n <= 32) as a value, without taking them; call
  // ensure(n) first.
  std::uint32_t peek(int n) const {
    if constexpr (Order == BitOrder::LsbFirst)
      return static_cast<std::uint32_t>(word_ & ((std::uint64_t{1} << n) - 1));
    else
      return static_cast<std::uint32_t>(word_ >> (64 - n));
  }
  void drop(int n) {
    if constexpr (Order == BitOrder::LsbFirst)
      word_ >>= n;
    else
      word_ <<= n;
    count_ -= n;
    if (count_ < 0) {
      overrun_ = true;
      count_ = 0;
    }
  }
  std::uint32_t take(int n) {
    if (n == 0) return 0;
    ensure(n);
    const std::uint32_t value = peek(n);
    drop(n);
    return value;
  }
  // True once more bits were taken than the input held.
  bool overrun() const { return overrun_; }
  // True when the input has ended with fewer than n bits of it left: bits
  // that match no code there are the end of the input, not damage.
  bool endsWithin(int n) const { return ended_ && count_ < n; }

 private:
  ByteInput* input_ = nullptr;
  std::uint64_t word_ = 0;
  int count_ = 0;  // bits of input still in word_
  bool ended_ = false;
  bool overrun_ = false;
};

using LsbBits = BitReader<BitOrder::LsbFirst>;
using MsbBits = BitReader<BitOrder::MsbFirst>;

}  // namespace codecs
