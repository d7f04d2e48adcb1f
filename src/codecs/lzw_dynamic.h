// DynamicLzwDecoder: codes of 9 to 12 (ARC method 8) or 13 (method 9) bits
// with a clear code.
//
// A member is read through one of its forms only: whole strings (string),
// bytes (get, read) or blocks (fill, fillAt, in lzw_dynamic_fast.cpp).
// A damaged string that loops longer than any table allows, and a method 8
// member whose first byte is not its width 12, end the member with a fault.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/byte_input.h"

namespace codecs {

// Every string handed out is followed by at least this many readable bytes.
inline constexpr std::size_t LzwStringSlack = 16;

enum class DynamicLzwFault { None, WidthByte, StringTooLong };

class DynamicLzwDecoder {
 public:
  // The packed bytes come from input.
  void reset(int method, ByteInput& input);
  // The next decoded string, or false at the end. The bytes stay valid until
  // the next call.
  bool string(const unsigned char*& bytes, std::size_t& length);
  // The next decoded byte, or EndOfInput.
  unsigned get();
  // Up to room decoded bytes into out, as get hands them out; fewer only at
  // the end.
  std::size_t read(unsigned char* out, std::size_t room);
  // The block form: whole strings decoded straight into out, as many bytes as
  // room holds (a string that does not fit goes on at the next call). Less
  // than room only at the end of the member.
  std::size_t fill(unsigned char* out, std::size_t room) { return fillAt(out, 0, room); }
  // The same into area + offset, where area [0, offset) holds the last
  // offset bytes handed out by this member's blocks, untouched: strings met
  // again are then copied from there. An area begun afresh starts at 0.
  std::size_t fillAt(unsigned char* area, std::size_t offset, std::size_t room);

  DynamicLzwFault fault() const { return state_.fault; }
  // The first byte of a method 8 member that is not 12, or -1 when there
  // was none (WidthByte).
  int widthFound() const { return state_.widthFound; }

  static constexpr int Method8Width = 12;
  static constexpr int Method9Width = 13;
  static constexpr int MaxTableCodes = 8192;   // 13-bit codes
  static constexpr int GroupBytes = 13;        // eight codes of the widest width
  // The longest string a full 13-bit table allows; a longer one can only
  // come from damaged data (a chain that loops).
  static constexpr int StackBytes = 8192;

  // The decoder's tables.
  struct Tables {
    std::array<std::uint16_t, MaxTableCodes> prefix;
    std::array<std::uint8_t, MaxTableCodes> suffix;
    // The length of an entry's string, set when it is added. A length of 0
    // means the chain is not vouched for: it was built from a code not yet
    // assigned (damaged data), and only the walk on the stack decodes it as
    // the format says.
    std::array<std::uint16_t, MaxTableCodes> length;
    // Where the string of a vouched-for entry (a single byte included) was
    // last written by the block form, counted in bytes over every block
    // filled; -1 when nowhere, as for every entry after a reset.
    std::array<std::int64_t, MaxTableCodes> position;
    // Filled downward, so that a string lies in forward order; the slack
    // after its top lets a short string be copied in one fixed-size move.
    std::array<std::uint8_t, StackBytes + LzwStringSlack> stack;
    std::array<std::uint8_t, GroupBytes + 3> group;   // padding lets a code be fetched as 4 bytes
    // The rest of the current string not yet handed out (byte-wise and
    // block forms).
    const std::uint8_t* bytePosition = nullptr;
    std::size_t bytesLeft = 0;
  };

  // The decoder's counters and flags, apart from the tables, so that the
  // block form can keep them in registers while it decodes a region full.
  struct Scalars {
    Tables* tables = nullptr;
    ByteInput* input = nullptr;
    int maxWidth = Method8Width;
    int tableLimit = 4096;
    int nextFree = 257;
    int width = 9;
    int largestCode = 511;
    int bitPosition = 0;
    int usableBits = 0;
    int codesLeft = 0;                     // codes that need no test for a new group
    bool clearFlag = false;
    bool firstCall = true;
    bool ended = false;
    bool widthByte = true;                 // method 8 data begins with its width
    std::uint16_t previous = 0;
    std::uint8_t firstByte = 0;
    DynamicLzwFault fault = DynamicLzwFault::None;
    int widthFound = -1;
    // The block being filled: its first byte and that byte's count over
    // every block (never reset, so that a position of an earlier block or
    // member is always below it), and where the previous string was written
    // (-1 when not in the block).
    std::uint8_t* window = nullptr;
    std::int64_t windowStart = INT64_MAX;
    std::int64_t previousAt = -1;
  };

 private:
  Tables tables_{};
  Scalars state_;
  std::int64_t filledTotal_ = 0;   // the bytes handed out by every block so far
};

}  // namespace codecs
