// Lh1Decoder: LZH -lh1- members, LZSS over a 4 KB window with literals and
// match lengths in an adaptive Huffman code and positions in a fixed one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/adaptive_huffman.h"
#include "codecs/bit_reader.h"
#include "codecs/byte_input.h"
#include "codecs/sliding_window.h"

namespace codecs {

// Every bit pattern decodes to something in -lh1-, so the one fault is
// input that ended before the stated length; damage shows in the CRC.
enum class Lh1Fault { None, InputEnded };

// The fixed position code: the high 6 bits u of a 12-bit position are a
// prefix code of 3 to 8 bits, told by the first 8 bits read.
struct Lh1PositionCode {
  std::array<std::uint8_t, 256> high{};
  std::array<std::uint8_t, 256> length{};
};
constexpr Lh1PositionCode makeLh1PositionCode() {
  Lh1PositionCode code{};
  // For code lengths 3 to 8: how many values u have that length, each
  // owning 2^(8 - L) of the 256 first-byte values.
  constexpr std::array<int, 6> counts{1, 3, 8, 12, 24, 16};
  int u = 0;
  int b = 0;
  for (int length = 3; length <= 8; ++length)
    for (int n = 0; n < counts[static_cast<std::size_t>(length - 3)]; ++n, ++u)
      for (int k = 0; k < (1 << (8 - length)); ++k, ++b) {
        code.high[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(u);
        code.length[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(length);
      }
  return code;
}
inline constexpr Lh1PositionCode Lh1Positions = makeLh1PositionCode();

inline constexpr std::size_t Lh1Window = 4096;
inline constexpr std::size_t Lh1Start = Lh1Window - 60;
inline constexpr int Lh1Longest = 60;

class Lh1Decoder {
 public:
  // Starts a member of `length` unpacked bytes; input holds its packed
  // bytes and no more.
  void reset(ByteInput& input, std::uint64_t length);
  // Up to room bytes into out; fewer only at the stated length or a fault.
  std::size_t read(unsigned char* out, std::size_t room);
  bool done() const { return remaining_ == 0; }
  Lh1Fault fault() const { return fault_; }

 private:
  int decodeSymbol();

  AdaptiveHuffman tree_;
  SlidingWindow<Lh1Window> window_;
  MsbBitReader bits_;
  std::uint64_t remaining_ = 0;
  Lh1Fault fault_ = Lh1Fault::None;
};

}  // namespace codecs
