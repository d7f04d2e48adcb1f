// BitReader: the one bit reader of every codec, over a ByteInput, in the
// two orders the formats use. LSB-first (the ZIP methods and the PAK
// methods): each byte from bit 0 up, the first bit read being bit 0 of a
// value. MSB-first (the LZH methods, crunched and CrLZH files): each byte
// from bit 7 down, the first bit read being the most significant of a
// value.
//
// Up to 64 bits are kept in hand. A fill takes as many whole bytes as fit,
// eight at a time straight from the window while it holds eight, byte by
// byte near its end, and asks for a refill only when the window is empty.
// So the reader may hold up to seven bytes beyond the last bit a decoder
// uses; a decoder that reads a trailer after its data (the checksum of the
// CP/M formats) takes it from the bits in hand through alignToByte. The
// owner bounds the input to the member's packed data, so the look-ahead
// never reaches the next header.
//
// Past the end of the input the bits read as zeros, so a decoder may look
// ahead freely (the last codes of a member often end in its very last
// byte). Two ways of taking bits answer its end: get() takes nothing and
// answers false, take() answers zero bits and marks the overrun.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

  // At least n (at most 57) bits in hand, or false when the input ended
  // first; peek then still answers, with zero bits past the end.
  bool need(int n) {
    if (count_ >= n) return true;
    return fill(n);
  }
  int count() const { return count_; }

  // The next n bits (0 <= n <= 32) as a value, without taking them.
  std::uint32_t peek(int n) const {
    if constexpr (Order == BitOrder::MsbFirst)
      if (n == 0) return 0;   // a shift by 64 would be undefined
    return peekSome(n);
  }
  // The same for 1 <= n <= 32, with no test for none.
  std::uint32_t peekSome(int n) const {
    if constexpr (Order == BitOrder::LsbFirst)
      return static_cast<std::uint32_t>(word_ & ((std::uint64_t{1} << n) - 1));
    else
      return static_cast<std::uint32_t>(word_ >> (64 - n));
  }
  // Takes n bits that are in hand (n <= count(), at most 32): a decoder
  // that has already counted them needs no test for the overrun.
  void skip(int n) {
    if constexpr (Order == BitOrder::LsbFirst)
      word_ >>= n;
    else
      word_ <<= n;
    count_ -= n;
  }
  // Takes n bits (at most 32); taking more than are in hand past the end
  // of the input is the overrun.
  void drop(int n) {
    skip(n);
    if (count_ < 0) {
      overrun_ = true;
      count_ = 0;
    }
  }
  // n bits taken, zeros past the end of the input.
  std::uint32_t take(int n) {
    if (n == 0) return 0;
    need(n);
    const std::uint32_t value = peek(n);
    drop(n);
    return value;
  }
  // n bits taken, or false (nothing taken) when the input ended first.
  bool get(int n, std::uint32_t& value) {
    if (!need(n)) return false;
    value = peek(n);
    drop(n);
    return true;
  }
  // Drops the bits up to the next byte boundary of the stream.
  void alignToByte() { drop(count_ % 8); }

  // A decoder's own loop over the input window takes the bits in hand out
  // (the word from bit 0 up, and how many count) and puts back what it
  // leaves, having taken from the window the bytes it laid in. The bits of
  // the word above the count must be zeros or the input's own next bits.
  ByteInput& input() const { return *input_; }
  std::uint64_t held() const { return word_; }
  void hold(std::uint64_t word, int count) {
    word_ = word;
    count_ = count;
  }

  // True once more bits were taken than the input held.
  bool overrun() const { return overrun_; }
  // True when the input has ended with fewer than n bits of it left: bits
  // that match no code there are the end of the input, not damage.
  bool endsWithin(int n) const { return ended_ && count_ < n; }

 private:
  bool fill(int n) {
    while (!ended_) {
      if (input_->available() == 0 && !input_->refill()) {
        ended_ = true;
        break;
      }
      const std::size_t room = static_cast<std::size_t>(64 - count_) / 8;
      if (input_->available() >= 8) {
        fillWhole(input_->data());
        input_->advance(room);
      } else {
        const unsigned char* bytes = input_->data();
        const std::size_t taken = room < input_->available() ? room : input_->available();
        for (std::size_t i = 0; i < taken; ++i) put(bytes[i]);
        input_->advance(taken);
      }
      if (count_ >= n) return true;
    }
    return count_ >= n;
  }

  // Eight bytes laid in at once, of which the whole ones that fit are
  // counted. The bits of the next byte that spill into the rest of the
  // word are that byte's own bits in their own places, so putting it in
  // later leaves them as they are.
  void fillWhole(const unsigned char* bytes) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, bytes, sizeof eight);
    if constexpr (std::endian::native == std::endian::big) eight = byteSwapped(eight);
    if constexpr (Order == BitOrder::LsbFirst)
      word_ |= eight << count_;
    else
      word_ |= byteSwapped(eight) >> count_;
    count_ += (64 - count_) / 8 * 8;
  }
  void put(unsigned char byte) {
    if constexpr (Order == BitOrder::LsbFirst)
      word_ |= std::uint64_t{byte} << count_;
    else
      word_ |= std::uint64_t{byte} << (56 - count_);
    count_ += 8;
  }
  static std::uint64_t byteSwapped(std::uint64_t value) { return __builtin_bswap64(value); }

  ByteInput* input_ = nullptr;
  std::uint64_t word_ = 0;
  int count_ = 0;  // bits of input still in word_
  bool ended_ = false;
  bool overrun_ = false;
};

using LsbBitReader = BitReader<BitOrder::LsbFirst>;
using MsbBitReader = BitReader<BitOrder::MsbFirst>;

}  // namespace codecs
