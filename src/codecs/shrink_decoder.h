// ShrinkDecoder: ZIP method 1 (shrunk), LZW whose code size grows only on
// the command 256, 1 and whose table is partly cleared by 256, 2.
//
// Two forms read a member, and give the same bytes: read writes most
// strings straight into the caller's region (shrink_decoder_fast.cpp), and
// readWalked lays every string out by its chain of parents and copies it
// out, as the format describes. They may be mixed within a member.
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
  // Bytes of out past those delivered may be overwritten.
  std::size_t read(unsigned char* out, std::size_t room);
  // The same, every string by the walk of its parents.
  std::size_t readWalked(unsigned char* out, std::size_t room);
  bool done() const { return remaining_ == 0; }
  ShrinkFault fault() const { return fault_; }

  static constexpr int Codes = 8192;

 private:
  static constexpr int FirstFree = 257;
  static constexpr std::uint16_t Undefined = 0xFFFF;
  static constexpr std::uint16_t NoPrevious = 0xFFFF;

  // Room left after a string that the block form writes in one piece: its
  // short strings go in fixed-size moves of this many bytes.
  static constexpr std::size_t Slack = 16;

  bool decodeCode();
  void define(std::uint8_t first);
  std::size_t commonStrings(unsigned char* out, std::size_t written, std::size_t most, std::int64_t blockStart);
  std::size_t deliver(unsigned char* out, std::size_t room);
  bool expand(int code, int end);
  void partialClear();
  void fail(ShrinkFault fault) {
    if (fault_ == ShrinkFault::None) fault_ = fault;
  }

  std::array<std::uint16_t, Codes> parent_{};  // Undefined = free (codes 257 and up)
  std::array<std::uint8_t, Codes> final_{};
  std::array<std::uint8_t, Codes + 1> marks_{};   // parents, during a partial clear
  // What the block form knows of a code: the length of its string, 0 when
  // the code is free, is the control code, or hangs (perhaps through
  // others) from a code that was free when it was defined. Only such a
  // chain can change under a code, as its free link is defined again, so
  // only those are left to the walk. The string of any other code stays as
  // it is while the code is defined, since a partial clear never frees a
  // parent.
  std::array<std::uint16_t, Codes> length_{};
  // Where the block form last wrote the string of a code, counted in bytes
  // of the member; only those of the block being filled can be copied.
  std::array<std::int64_t, Codes> position_{};
  std::int64_t produced_ = 0;      // bytes handed out by either form
  std::int64_t previousAt_ = -1;   // where the previous string was written, or -1
  std::array<std::uint8_t, Codes + 1> string_{};  // the string being delivered, at its end
  int stringStart_ = Codes + 1;
  // The free codes at or above the search start, lowest first, then Codes:
  // no code is freed but by a partial clear, which lists them again, so
  // the code defined next is always the one at freeAt_.
  std::array<std::uint16_t, Codes - FirstFree + 1> free_{};
  int freeAt_ = 0;
  int nextFree_ = FirstFree;  // free_[freeAt_]
  int codeSize_ = 9;
  std::uint16_t previous_ = NoPrevious;
  std::uint64_t remaining_ = 0;
  LsbBitReader bits_;
  ShrinkFault fault_ = ShrinkFault::None;
};

}  // namespace codecs
