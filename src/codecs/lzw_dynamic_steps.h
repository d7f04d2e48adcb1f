// The steps of the dynamic LZW decoder that its byte-wise form
// (lzw_dynamic.cpp) and its block form (lzw_dynamic_fast.cpp) share, over
// the decoder's own tables and counters. Only those two files include it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "codecs/lzw_dynamic.h"

namespace codecs::lzwsteps {

using Tables = DynamicLzwDecoder::Tables;
using Scalars = DynamicLzwDecoder::Scalars;

inline constexpr int ClearCode = 256;
inline constexpr int FirstFreeCode = 257;
inline constexpr int MinWidth = 9;
inline constexpr int Method8Width = DynamicLzwDecoder::Method8Width;
inline constexpr int GroupBytes = DynamicLzwDecoder::GroupBytes;
inline constexpr int StackBytes = DynamicLzwDecoder::StackBytes;

// A new group: at most one call in eight codes.
[[gnu::noinline]] inline bool startGroup(Scalars& s) {
  Tables& d = *s.tables;
  if (s.nextFree > s.largestCode) {
    ++s.width;
    // At the widest width the largest code becomes the table limit itself,
    // which the next free code never exceeds: the width stays.
    s.largestCode = s.width == s.maxWidth ? s.tableLimit : (1 << s.width) - 1;
  }
  if (s.clearFlag) {
    s.width = MinWidth;
    s.largestCode = (1 << MinWidth) - 1;
    s.clearFlag = false;
  }
  int count = 0;
  ByteInput& input = *s.input;
  // A whole group at hand in the input window is taken in one move.
  const auto want = static_cast<std::size_t>(s.width);
  if (input.available() >= want) {
    // With more at hand, a fixed-size move: the bytes after the group's
    // own never reach a code of a whole group.
    if (input.available() >= d.group.size())
      std::memcpy(d.group.data(), input.data(), d.group.size());
    else
      std::memcpy(d.group.data(), input.data(), want);
    input.advance(want);
    count = s.width;
  }
  while (count < s.width) {
    const unsigned byte = input.get();
    if (byte > 255) break;
    d.group[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(byte);
  }
  if (count == 0) return false;
  // A short group (the end of the member) reads as 0 after its bytes.
  if (count < s.width)
    for (int i = count; i < GroupBytes + 3; ++i) d.group[static_cast<std::size_t>(i)] = 0;
  s.bitPosition = 0;
  s.usableBits = 8 * count - (s.width - 1);
  return true;
}

// The test before each code, whether a new group starts, made in full only
// when the codes known to pass it have been read: those left in the group's
// usable bits, and those before the next free code, growing by at most one
// a code, could exceed the largest code. A clear sets the count to 0.
[[gnu::noinline]] inline bool testGroup(Scalars& s) {
  if (s.clearFlag || s.bitPosition >= s.usableBits || s.nextFree > s.largestCode) {
    if (!startGroup(s)) return false;
  }
  // A fresh group gives at least the code read now, whatever its bits.
  const int byBits = s.bitPosition < s.usableBits ? (s.usableBits - s.bitPosition + s.width - 1) / s.width : 0;
  // At the widest width the next free code, which stops at the table
  // limit, never exceeds the largest code.
  const int byTable = s.largestCode >= s.tableLimit ? 8 : s.largestCode - s.nextFree + 1;
  s.codesLeft = std::max(1, std::min(byBits, byTable));
  return true;
}

// The four bytes of the group from the one that holds the bit at
// bitPosition, the first lowest: every bit of a code of up to 13 bits that
// starts in that byte. A code starts below bit 92, so the bytes lie in the
// group and its padding.
inline std::uint32_t groupBits(const std::uint8_t* group, int bitPosition) {
  std::uint32_t bits;
  std::memcpy(&bits, group + (bitPosition >> 3), sizeof bits);
  if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap32(bits);
  return bits;
}

inline bool readCode(Scalars& s, int& code) {
  const Tables& d = *s.tables;
  if (s.codesLeft == 0 && !testGroup(s)) return false;
  --s.codesLeft;
  const std::uint32_t bits = groupBits(d.group.data(), s.bitPosition);
  code = static_cast<int>((bits >> (s.bitPosition & 7)) & ((1u << s.width) - 1));
  s.bitPosition += s.width;
  return true;
}

inline void resetSingleBytes(Tables& d) {
  for (int i = 0; i < ClearCode; ++i) {
    d.prefix[static_cast<std::size_t>(i)] = 0;
    d.suffix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    d.length[static_cast<std::size_t>(i)] = 1;
  }
}

inline void stringTooLong(Scalars& s) {
  s.ended = true;
  s.fault = DynamicLzwFault::StringTooLong;
}

// The table vouches for a code's chain when the code is assigned (below the
// next free code) and was built from assigned codes only: such chains never
// change until the next clear, and their lengths are known.
inline int vouchedLength(const Scalars& s, int code) {
  return code < s.nextFree ? s.tables->length[static_cast<std::size_t>(code)] : 0;
}

// The entry for the previous string followed by the first byte of the new
// one; at is where the new one was written (-1 when not written).
inline void addEntry(Scalars& s, std::int64_t at) {
  Tables& d = *s.tables;
  if (s.nextFree >= s.tableLimit) return;
  const auto entry = static_cast<std::size_t>(s.nextFree);
  d.prefix[entry] = s.previous;
  d.suffix[entry] = s.firstByte;
  const int known = vouchedLength(s, s.previous);
  // Entry 256, added by the first code after a clear, is never looked up:
  // code 256 is the clear code. Its length stays 0.
  d.length[entry] = static_cast<std::uint16_t>(known == 0 || entry == ClearCode ? 0 : known + 1);
  d.position[entry] = known != 0 && at >= 0 && s.previousAt >= s.windowStart && s.previousAt + known == at ? s.previousAt : -1;
  ++s.nextFree;
}

// The string of a vouched-for code, of the given length, written at out
// from its end, a byte a step along its chain.
inline void writeString(const Tables& d, int code, int length, std::uint8_t* out) {
  for (int i = length - 1; i >= 0; --i) {
    out[i] = d.suffix[static_cast<std::size_t>(code)];
    code = d.prefix[static_cast<std::size_t>(code)];
  }
}

// A string of length bytes copied from an earlier place in the block, 16
// bytes a move; up to 15 bytes past its end are overwritten. The source ends
// at or before out, so each move's load comes before its store, and any byte
// it picks up from beyond the source's end lands beyond the string's end.
// Most strings take one move.
inline void copyEarlier(std::uint8_t* out, const std::uint8_t* from, int length) {
  std::uint8_t move[16];
  std::memcpy(move, from, 16);
  std::memcpy(out, move, 16);
  for (int i = 16; i < length; i += 16) {
    std::memcpy(move, from + i, 16);
    std::memcpy(out + i, move, 16);
  }
}

// The walk of the format itself: the string pushed on the stack, byte by
// byte from its end; answers where it starts.
// -1 when the string is longer than the stack holds.
inline int stackString(Scalars& s, int code) {
  Tables& d = *s.tables;
  int top = StackBytes;
  // A code not yet assigned is the string being defined: the previous
  // string followed by its own first byte (the KwKwK case).
  if (code >= s.nextFree) {
    d.stack[static_cast<std::size_t>(--top)] = s.firstByte;
    code = s.previous;
  }
  while (code >= ClearCode) {
    if (top == 0) {
      stringTooLong(s);
      return -1;
    }
    d.stack[static_cast<std::size_t>(--top)] = d.suffix[static_cast<std::size_t>(code)];
    code = d.prefix[static_cast<std::size_t>(code)];
  }
  if (top == 0) {
    stringTooLong(s);
    return -1;
  }
  s.firstByte = d.suffix[static_cast<std::size_t>(code)];
  d.stack[static_cast<std::size_t>(--top)] = s.firstByte;
  return top;
}

enum class Next { End, Written, Stacked };

// Reads and decodes the next code. Its string goes straight to out when the
// table vouches for it and it fits in room (Written); otherwise it is left
// on the stack at bytePosition (Stacked). Either way its length is given.
// at is out's position over every block (-1 when nothing is written).
[[gnu::always_inline]] inline Next decodeNext(Scalars& s, std::uint8_t* out, std::size_t room, std::int64_t at,
                                              std::size_t& length) {
  if (s.ended) return Next::End;
  Tables& d = *s.tables;
  int code;
  if (s.firstCall) {
    s.firstCall = false;
    if (s.widthByte) {
      const unsigned bits = s.input->get();
      if (bits != Method8Width) {
        s.fault = DynamicLzwFault::WidthByte;
        s.widthFound = bits > 255 ? -1 : static_cast<int>(bits);
        s.ended = true;
        return Next::End;
      }
    }
    resetSingleBytes(d);
    if (!readCode(s, code)) {
      s.ended = true;
      return Next::End;
    }
    s.previous = static_cast<std::uint16_t>(code);
    s.firstByte = static_cast<std::uint8_t>(code);
    d.stack[StackBytes - 1] = s.firstByte;
    d.bytePosition = &d.stack[StackBytes - 1];
    length = 1;
    return Next::Stacked;
  }

  if (!readCode(s, code)) {
    s.ended = true;
    return Next::End;
  }
  if (code == ClearCode) {
    // The first code after a clear adds an entry at 256, which is never
    // looked up; the additions after it start at 257.
    for (int i = 0; i < ClearCode; ++i) d.prefix[static_cast<std::size_t>(i)] = 0;
    // Every entry from 256 on is unassigned again: a length of 0 says so to
    // the block form, which then needs no test of its own against the next
    // free code.
    std::fill(d.length.begin() + ClearCode, d.length.begin() + s.tableLimit, std::uint16_t{0});
    s.clearFlag = true;
    s.codesLeft = 0;
    s.nextFree = ClearCode;
    if (!readCode(s, code)) {
      s.ended = true;
      return Next::End;
    }
  }

  Next result = Next::Stacked;
  const int known = vouchedLength(s, code);
  if (known != 0 && static_cast<std::size_t>(known) <= room) {
    const auto entry = static_cast<std::size_t>(code);
    if (known == 1) {
      out[0] = d.suffix[entry];
    } else {
      const std::int64_t earlier = d.position[entry];
      if (earlier >= s.windowStart && static_cast<std::size_t>(known) + LzwStringSlack <= room)
        copyEarlier(out, s.window + (earlier - s.windowStart), known);
      else
        writeString(d, code, known, out);
      d.position[entry] = at;   // the latest copy is the likeliest still in the block
    }
    s.firstByte = out[0];
    length = static_cast<std::size_t>(known);
    result = Next::Written;
  } else if (code >= s.nextFree && vouchedLength(s, s.previous) != 0 &&
             static_cast<std::size_t>(vouchedLength(s, s.previous)) < room) {
    // The string being defined: the previous one and its own first byte,
    // which stays the first byte. The previous one ends right at out.
    const int previousLength = vouchedLength(s, s.previous);
    if (s.previousAt >= s.windowStart && s.previousAt + previousLength == at &&
        static_cast<std::size_t>(previousLength) + LzwStringSlack < room)
      copyEarlier(out, s.window + (s.previousAt - s.windowStart), previousLength);
    else
      writeString(d, s.previous, previousLength, out);
    out[previousLength] = s.firstByte;
    length = static_cast<std::size_t>(previousLength + 1);
    result = Next::Written;
  } else {
    const int top = stackString(s, code);
    if (top < 0) return Next::End;
    d.bytePosition = &d.stack[static_cast<std::size_t>(top)];
    length = static_cast<std::size_t>(StackBytes - top);
  }
  const std::int64_t writtenAt = result == Next::Written ? at : -1;
  addEntry(s, writtenAt);
  s.previous = static_cast<std::uint16_t>(code);
  s.previousAt = writtenAt;
  return result;
}

}  // namespace codecs::lzwsteps
