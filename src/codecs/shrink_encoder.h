// ShrinkEncoder: makes ZIP method 1 data, for tests and benchmarks.
//
// Plain LZW that widens its codes with 256, 1 as soon as a code needs it
// and, when asked, sends partial clears (256, 2) of its own: as the table
// nears full, and every `clearEvery` codes, so that members with clears long
// before a full table can be made too. Without clears the table fills and
// stays full, which the format allows but some readers refuse: those
// expect a clear before the table runs out of free codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace codecs {

struct ShrinkOptions {
  bool clearNearFull = true;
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
  bool survivesClear(int code) const;
  void rehash();

  std::array<std::uint16_t, Codes> parent_{};
  std::array<std::uint8_t, Codes> final_{};
  std::array<std::uint8_t, Codes> marks_{};
  std::array<std::uint16_t, Codes> children_{};  // defined codes whose parent this is
  std::array<std::uint16_t, HashSlots> slots_{};  // code, or 0 = empty
  int nextFree_ = 257;
};

}  // namespace codecs
