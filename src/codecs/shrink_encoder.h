// ShrinkEncoder: makes ZIP method 1 data, for tests and benchmarks.
//
// Plain LZW that widens its codes with 256, 1 as soon as a code needs it
// and, when asked, sends partial clears (256, 2) of its own: when the table
// is full, as the packers of the time do, and every `clearEvery` codes, so
// that members with clears long before a full table can be made too.
// Without clears the table fills and stays full, which the format allows
// but some readers refuse: they expect a clear before a code would need a
// free one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace codecs {

struct ShrinkOptions {
  bool clearWhenFull = true;
  std::size_t clearEvery = 0;  // 0 = no clears but when full
};

class ShrinkEncoder {
 public:
  // Appends the packed form of data to out.
  void encode(std::span<const unsigned char> data, std::vector<unsigned char>& out, ShrinkOptions options = {});

 private:
  static constexpr int Codes = 8192;
  static constexpr int HashSlots = 16384;

  int find(int parent, unsigned char byte) const;
  void define(int parent, unsigned char byte);
  void partialClear();
  void rehash();

  std::array<std::uint16_t, Codes> parent_{};
  std::array<std::uint8_t, Codes> final_{};
  std::array<std::uint8_t, Codes> marks_{};
  std::array<std::uint16_t, HashSlots> slots_{};  // code, or 0 = empty
  int nextFree_ = 257;
};

}  // namespace codecs
