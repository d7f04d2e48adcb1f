// BitWriter: the packing side of BitReader, for the encoders that make
// members and files for tests and benchmarks: bits appended to a byte
// vector in either order. A byte joins the vector with its first bit, so
// the vector always holds every bit put, the last byte padded with zero
// bits.
#pragma once

#include <cstdint>
#include <vector>

#include "codecs/bit_reader.h"

namespace codecs {

template <BitOrder Order>
class BitWriter {
 public:
  explicit BitWriter(std::vector<unsigned char>& out) : out_(out) {}

  // The low n bits (n <= 32) of value as a value of n bits: LSB-first puts
  // its bit 0 first, MSB-first its bit n - 1 first.
  void put(std::uint32_t value, int n) {
    for (int i = 0; i < n; ++i) {
      const std::uint32_t bit = Order == BitOrder::LsbFirst ? (value >> i) & 1 : (value >> (n - 1 - i)) & 1;
      putBit(bit);
    }
  }
  // A prefix code of n bits, its most significant bit first in either order.
  void putCode(std::uint32_t code, int n) {
    for (int i = n - 1; i >= 0; --i) putBit((code >> i) & 1);
  }
  void putBit(std::uint32_t bit) {
    if (used_ == 0) out_.push_back(0);
    if (bit != 0) out_.back() = static_cast<unsigned char>(out_.back() | (Order == BitOrder::LsbFirst ? 1u << used_ : 0x80u >> used_));
    used_ = (used_ + 1) & 7;
  }

 private:
  std::vector<unsigned char>& out_;
  int used_ = 0;   // bits of the last byte in use
};

using LsbBitWriter = BitWriter<BitOrder::LsbFirst>;
using MsbBitWriter = BitWriter<BitOrder::MsbFirst>;

}  // namespace codecs
