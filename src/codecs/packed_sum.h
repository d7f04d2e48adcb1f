// PackedSum: the 16-bit sum of the output that ends crunched and CrLZH
// data, stored low byte first from the first byte boundary after the end
// code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/bit_reader.h"

namespace codecs {

class PackedSum {
 public:
  enum class Check { Good, InputEnded, Differs };

  void reset() { sum_ = 0; }
  std::uint16_t value() const { return sum_; }
  void add(const unsigned char* bytes, std::size_t count) {
    std::uint32_t sum = sum_;
    for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
    sum_ = static_cast<std::uint16_t>(sum);
  }
  // Reads the stored sum after the last code; compared only when the
  // header's check type asks for it.
  Check check(MsbBitReader& bits, bool compare) const {
    bits.alignToByte();
    std::uint32_t stored = 0;
    if (!bits.get(16, stored)) return Check::InputEnded;
    stored = ((stored & 0xFF) << 8) | (stored >> 8);
    return compare && stored != sum_ ? Check::Differs : Check::Good;
  }

 private:
  std::uint16_t sum_ = 0;
};

}  // namespace codecs
