// ShrinkDecoder: ZIP method 1 (shrunk), LZW whose code size grows only on
// the command 256, 1 and whose table is partly cleared by 256, 2.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/bit_reader.h"
#include "codecs/byte_input.h"

namespace codecs {

// InputEnded: the packed data ran out before the stated length. The others
// are damage: a code that names no string, a code size beyond 13 bits, a
// string longer than the table can hold (a loop of parents).
enum class ShrinkFault { None, InputEnded, BadCode, BadCodeSize, StringTooLong };

class ShrinkDecoder {
 public:
  // Starts a member of `length` unpacked bytes, its packed bytes in input.
  void reset(ByteInput& input, std::uint64_t length);
  // Up to room bytes into out; fewer only at the stated length or a fault.
  std::size_t read(unsigned char* out, std::size_t room);
  bool done() const { return remaining_ == 0; }
  ShrinkFault fault() const { return fault_; }

  static constexpr int Codes = 8192;

 private:
  static constexpr int FirstFree = 257;
  static constexpr std::uint16_t Undefined = 0xFFFF;
  static constexpr std::uint16_t NoPrevious = 0xFFFF;

  bool decodeCode();
  bool expand(int code, int end);
  void partialClear();
  void findNextFree();
  void fail(ShrinkFault fault) {
    if (fault_ == ShrinkFault::None) fault_ = fault;
  }

  std::array<std::uint16_t, Codes> parent_{};  // Undefined = free (codes 257 and up)
  std::array<std::uint8_t, Codes> final_{};
  std::array<std::uint8_t, Codes> marks_{};    // parents, during a partial clear
  std::array<std::uint8_t, Codes + 1> string_{};  // the string being delivered, at its end
  int stringStart_ = Codes + 1;
  int nextFree_ = FirstFree;  // the lowest free code at or above the search start
  int codeSize_ = 9;
  std::uint16_t previous_ = NoPrevious;
  std::uint64_t remaining_ = 0;
  LsbBitReader bits_;
  ShrinkFault fault_ = ShrinkFault::None;
};

}  // namespace codecs
