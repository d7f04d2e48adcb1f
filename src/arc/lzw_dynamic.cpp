// DynamicLzwDecoder: the LZW of methods 8 (9 to 12 bits) and 9 (9 to 13 bits).
//
// Codes 0..255 are the single bytes, 256 clears the table, new strings get
// codes from 257 up. Codes are packed least-significant bit first in groups
// of eight codes of one width; a group is dropped whole when the width
// changes or the table is cleared, so the next code starts a fresh group.
//
// A string is found by walking its chain of prefixes back to a single byte
// and pushing the bytes on the string stack. When the table vouches for a
// code's chain (below), the block form writes the string straight into the
// caller's region instead. Where that string already lies earlier in the
// same region, or in the history before it that the caller keeps, it is
// copied from there, 16 bytes a move: a new entry is the previous string and
// the first byte of the one that follows it directly, so its string starts
// where the previous one was written. Otherwise it is built from its known
// length backward, two bytes a step.
#include "arc/lzw_dynamic.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "arc/member_source.h"
#include "console/errors.h"

namespace {

constexpr int ClearCode = 256;
constexpr int FirstFreeCode = 257;
constexpr int MinWidth = 9;
constexpr int MaxTableCodes = 8192;     // 13-bit codes
constexpr int Method8Width = 12;
constexpr int Method9Width = 13;
constexpr int GroupBytes = 13;          // eight codes of the widest width
// The longest string a full 13-bit table allows; a longer one can only come
// from damaged data (a chain that loops), and then error 7 ends the member.
constexpr int StackBytes = 8192;

struct DynamicState {
  std::array<std::uint16_t, MaxTableCodes> prefix;
  std::array<std::uint8_t, MaxTableCodes> suffix;
  // What the block form needs of an entry, set when it is added: the length
  // of its string, the code two steps back in its chain and its last two
  // bytes (earlier byte low). A length of 0 means the chain is not vouched
  // for: it was built from a code not yet assigned (damaged data), and only
  // the walk on the stack decodes it as the format says.
  struct Link {
    std::uint16_t back2;      // the code two steps back
    std::uint16_t lastPair;   // the last two bytes
  };
  std::array<std::uint16_t, MaxTableCodes> length;
  std::array<Link, MaxTableCodes> links;   // side by side: one cache line a step
  // Where the string of a vouched-for entry was last written by the block
  // form, counted in bytes over every block filled; -1 when nowhere.
  std::array<std::int64_t, MaxTableCodes> position;
  // Filled downward, so that a string lies in forward order; the slack after
  // its top lets a short string be copied in one fixed-size move.
  std::array<std::uint8_t, StackBytes + LzwStringSlack> stack;
  std::array<std::uint8_t, GroupBytes + 3> group;   // padding lets a code be fetched as 4 bytes
  // The rest of the current string not yet handed out (byte-wise and block
  // forms).
  const std::uint8_t* bytePosition = nullptr;
  std::size_t bytesLeft = 0;
};
DynamicState d;

// The decoder's counters and flags, apart from the tables, so that the block
// form can keep them in registers while it decodes a region full.
struct Scalars {
  int maxWidth = Method8Width;
  int tableLimit = 4096;
  int nextFree = FirstFreeCode;
  int width = MinWidth;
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
  ByteSource input = nullptr;
  // The block being filled: its first byte and that byte's count over every
  // block (never reset, so that a position of an earlier block or member is
  // always below it), and where the previous string was written (-1 when not
  // in the block).
  std::uint8_t* window = nullptr;
  std::int64_t windowStart = INT64_MAX;
  std::int64_t previousAt = -1;
};
Scalars state;
std::int64_t filledTotal = 0;   // the bytes handed out by every block so far

// A new group: at most one call in eight codes.
[[gnu::noinline]] bool startGroup(Scalars& s) {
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
  const bool direct = s.input == memberBytes;
  // A whole group at hand in the input region is taken in one move.
  const auto want = static_cast<std::uint32_t>(s.width);
  if (direct && memberSize >= want && transfer.inputPosition < transfer.inputCount &&
      transfer.inputCount - transfer.inputPosition >= want) {
    // With the whole buffer's worth at hand, a fixed-size move: the bytes
    // after the group's own never reach a code of a whole group.
    if (transfer.inputCount - transfer.inputPosition >= d.group.size())
      std::memcpy(d.group.data(), transfer.data + transfer.inputPosition, d.group.size());
    else
      std::memcpy(d.group.data(), transfer.data + transfer.inputPosition, want);
    transfer.inputPosition += want;
    memberSize -= want;
    count = s.width;
  }
  while (count < s.width) {
    const unsigned byte = direct ? nextMemberByte() : s.input();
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
[[gnu::noinline]] bool testGroup(Scalars& s) {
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
  if (s.codesLeft == 0 && !testGroup(s)) return false;
  --s.codesLeft;
  const std::uint32_t bits = groupBits(d.group.data(), s.bitPosition);
  code = static_cast<int>((bits >> (s.bitPosition & 7)) & ((1u << s.width) - 1));
  s.bitPosition += s.width;
  return true;
}

void resetSingleBytes() {
  for (int i = 0; i < ClearCode; ++i) {
    d.prefix[static_cast<std::size_t>(i)] = 0;
    d.suffix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    d.length[static_cast<std::size_t>(i)] = 1;
  }
}

[[noreturn]] void stringTooLong(Scalars& s) {
  s.ended = true;
  abandon(Message::NotEnoughMemory);
}

// The table vouches for a code's chain when the code is assigned (below the
// next free code) and was built from assigned codes only: such chains never
// change until the next clear, and their lengths are known.
inline int vouchedLength(const Scalars& s, int code) {
  return code < s.nextFree ? d.length[static_cast<std::size_t>(code)] : 0;
}

// The entry for the previous string followed by the first byte of the new
// one; at is where the new one was written (-1 when not written).
inline void addEntry(Scalars& s, std::int64_t at) {
  if (s.nextFree >= s.tableLimit) return;
  const auto entry = static_cast<std::size_t>(s.nextFree);
  const std::size_t before = s.previous;
  d.prefix[entry] = s.previous;
  d.suffix[entry] = s.firstByte;
  const int known = vouchedLength(s, s.previous);
  d.length[entry] = static_cast<std::uint16_t>(known == 0 ? 0 : known + 1);
  d.position[entry] = known != 0 && at >= 0 && s.previousAt >= s.windowStart && s.previousAt + known == at ? s.previousAt : -1;
  d.links[entry] = {d.prefix[before], static_cast<std::uint16_t>(d.suffix[before] | (s.firstByte << 8))};
  ++s.nextFree;
}

// The string of a vouched-for code, of the given length, written at out.
inline void writeString(int code, int length, std::uint8_t* out) {
  std::uint8_t* p = out + length;
  while (length >= 3) {
    const DynamicState::Link link = d.links[static_cast<std::size_t>(code)];
    p -= 2;
    p[0] = static_cast<std::uint8_t>(link.lastPair);
    p[1] = static_cast<std::uint8_t>(link.lastPair >> 8);
    code = link.back2;
    length -= 2;
  }
  if (length == 2) {
    const std::uint16_t pair = d.links[static_cast<std::size_t>(code)].lastPair;
    p[-2] = static_cast<std::uint8_t>(pair);
    p[-1] = static_cast<std::uint8_t>(pair >> 8);
  } else {
    p[-1] = d.suffix[static_cast<std::size_t>(code)];
  }
}

// A string of length bytes copied from an earlier place in the block, 16
// bytes a move; up to 15 bytes past its end are overwritten. The source ends
// at or before out, so each move's load comes before its store, and any byte
// it picks up from beyond the source's end lands beyond the string's end.
inline void copyEarlier(std::uint8_t* out, const std::uint8_t* from, int length) {
  for (int i = 0; i < length; i += 16) {
    std::uint8_t move[16];
    std::memcpy(move, from + i, 16);
    std::memcpy(out + i, move, 16);
  }
}

// The walk of the format itself: the string pushed on the stack, byte by
// byte from its end; answers where it starts.
int stackString(Scalars& s, int code) {
  int top = StackBytes;
  // A code not yet assigned is the string being defined: the previous
  // string followed by its own first byte (the KwKwK case).
  if (code >= s.nextFree) {
    d.stack[static_cast<std::size_t>(--top)] = s.firstByte;
    code = s.previous;
  }
  while (code >= ClearCode) {
    if (top == 0) stringTooLong(s);
    d.stack[static_cast<std::size_t>(--top)] = d.suffix[static_cast<std::size_t>(code)];
    code = d.prefix[static_cast<std::size_t>(code)];
  }
  if (top == 0) stringTooLong(s);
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
  int code;
  if (s.firstCall) {
    s.firstCall = false;
    if (s.widthByte) {
      const unsigned bits = s.input();
      if (bits != Method8Width) {
        warn(Message::PackedWithBits, bits > 255 ? -1 : static_cast<int>(bits), Method8Width);
        s.ended = true;
        return Next::End;
      }
    }
    resetSingleBytes();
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
        writeString(code, known, out);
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
      writeString(s.previous, previousLength, out);
    out[previousLength] = s.firstByte;
    length = static_cast<std::size_t>(previousLength + 1);
    result = Next::Written;
  } else {
    const int top = stackString(s, code);
    d.bytePosition = &d.stack[static_cast<std::size_t>(top)];
    length = static_cast<std::size_t>(StackBytes - top);
  }
  const std::int64_t writtenAt = result == Next::Written ? at : -1;
  addEntry(s, writtenAt);
  s.previous = static_cast<std::uint16_t>(code);
  s.previousAt = writtenAt;
  return result;
}

// The common run of codes in a block, with the decoder's counters in
// locals: codes each naming a vouched-for entry whose string fits with room
// to spare, with the test for a new group made where readCode makes it. It
// stops before the first code that is anything else (a clear code, the
// string being defined, an entry not vouched for, a string that does not
// fit), leaving that code unread for decodeNext, or at the end of the
// input. The effect of each code it takes is the one decodeNext gives it.
[[gnu::always_inline]] inline std::size_t commonStrings(Scalars& s, std::uint8_t* out, std::size_t written,
                                                         std::size_t room, std::int64_t base) {
  if (s.ended || s.firstCall) return written;
  int codesLeft = s.codesLeft;
  int bitPosition = s.bitPosition;
  int nextFree = s.nextFree;
  int previous = s.previous;
  std::int64_t previousAt = s.previousAt;
  std::uint8_t firstByte = s.firstByte;
  int width = s.width;
  std::uint32_t mask = (1u << width) - 1;
  const int tableLimit = s.tableLimit;
  const std::int64_t windowStart = s.windowStart;
  std::uint8_t* const window = s.window;
  const std::uint8_t* const group = d.group.data();
  // Where the previous string lies, when it ends right where this run
  // begins (else -1, which changes only the way a string is written, never
  // its bytes). Each string of the run then ends where the next begins, so
  // an entry added here lies where the previous string does.
  const int previousLength = vouchedLength(s, previous);
  if (previousAt < windowStart || previousAt + previousLength != base + static_cast<std::int64_t>(written))
    previousAt = -1;
  auto keep = [&] {
    s.codesLeft = codesLeft;
    s.bitPosition = bitPosition;
    s.nextFree = nextFree;
    s.previous = static_cast<std::uint16_t>(previous);
    s.previousAt = previousAt;
    s.firstByte = firstByte;
  };
  for (;;) {
    if (codesLeft == 0) {
      // The test for a new group, as readCode makes it.
      keep();
      if (!testGroup(s)) {
        s.ended = true;
        return written;
      }
      codesLeft = s.codesLeft;
      bitPosition = s.bitPosition;
      width = s.width;
      mask = (1u << width) - 1;
    }
    const std::uint32_t bits = groupBits(group, bitPosition);
    const int code = static_cast<int>((bits >> (bitPosition & 7)) & mask);
    if (code >= nextFree || code == ClearCode) break;
    const auto entry = static_cast<std::size_t>(code);
    const int length = d.length[entry];
    if (length == 0 || static_cast<std::size_t>(length) + LzwStringSlack > room - written) break;
    bitPosition += width;
    --codesLeft;
    std::uint8_t* const at = out + written;
    const std::int64_t position = base + static_cast<std::int64_t>(written);
    if (length == 1) {
      at[0] = d.suffix[entry];
    } else {
      const std::int64_t earlier = d.position[entry];
      if (earlier >= windowStart)
        copyEarlier(at, window + (earlier - windowStart), length);
      else
        writeString(code, length, at);
      d.position[entry] = position;
    }
    const std::uint8_t first = at[0];
    if (nextFree < tableLimit) {
      // addEntry for a string written at position: the previous string and
      // the first byte of this one.
      const auto added = static_cast<std::size_t>(nextFree);
      const auto before = static_cast<std::size_t>(previous);
      const int known = previous < nextFree ? d.length[before] : 0;
      d.prefix[added] = static_cast<std::uint16_t>(previous);
      d.suffix[added] = first;
      d.length[added] = static_cast<std::uint16_t>(known == 0 ? 0 : known + 1);
      d.position[added] = known != 0 ? previousAt : -1;
      d.links[added] = {d.prefix[before], static_cast<std::uint16_t>(d.suffix[before] | (first << 8))};
      ++nextFree;
    }
    firstByte = first;
    previous = code;
    previousAt = position;
    written += static_cast<std::size_t>(length);
  }
  keep();
  return written;
}

}  // namespace

void initDynamicLzw(int method, ByteSource input) {
  state.maxWidth = method == 9 ? Method9Width : Method8Width;
  state.tableLimit = 1 << state.maxWidth;
  state.widthByte = method != 9;
  state.width = MinWidth;
  state.largestCode = (1 << MinWidth) - 1;
  state.nextFree = FirstFreeCode;
  state.clearFlag = false;
  state.bitPosition = 0;
  state.usableBits = 0;
  state.codesLeft = 0;
  state.firstCall = true;
  state.ended = false;
  state.input = input;
  // Nothing carries over from an earlier member: damaged data may name codes
  // this member never assigned, and they must decode the same whatever was
  // extracted before. A length of 0 also keeps every entry unvouched until
  // this member adds it (entry 256 included, assigned only after a clear).
  d.prefix.fill(0);
  d.suffix.fill(0);
  d.length.fill(0);
  state.window = nullptr;
  state.windowStart = INT64_MAX;
  state.previousAt = -1;
  d.bytePosition = nullptr;
  d.bytesLeft = 0;
}

bool dynamicLzwString(const unsigned char*& bytes, std::size_t& length) {
  state.windowStart = INT64_MAX;   // nothing of a block is at hand
  if (decodeNext(state, nullptr, 0, -1, length) == Next::End) return false;
  bytes = d.bytePosition;
  return true;
}

std::size_t dynamicLzwFill(unsigned char* out, std::size_t room) { return dynamicLzwFillAt(out, 0, room); }

std::size_t dynamicLzwFillAt(unsigned char* area, std::size_t offset, std::size_t room) {
  unsigned char* const out = area + offset;
  std::size_t written = std::min(d.bytesLeft, room);
  if (written != 0) {
    std::memcpy(out, d.bytePosition, written);
    d.bytePosition += written;
    d.bytesLeft -= written;
  }
  Scalars s = state;   // in registers while the region fills
  // The window is the area up to out, which holds the bytes handed out just
  // before; what was handed out before the area is out of reach. The
  // previous string counts as written when it ends right at out.
  s.window = area;
  s.windowStart = filledTotal - static_cast<std::int64_t>(offset);
  if (offset == 0 || s.previousAt < s.windowStart) s.previousAt = -1;
  while (written < room) {
    written = commonStrings(s, out, written, room, filledTotal);
    if (written == room) break;
    std::size_t length;
    const std::int64_t at = filledTotal + static_cast<std::int64_t>(written);
    const Next next = decodeNext(s, out + written, room - written, at, length);
    if (next == Next::End) break;
    if (next == Next::Written) {
      written += length;
      continue;
    }
    const std::size_t part = std::min(length, room - written);
    std::memcpy(out + written, d.bytePosition, part);
    written += part;
    d.bytePosition += part;
    d.bytesLeft = length - part;
    // A string from the stack that is whole in the block counts as written.
    if (part == length) s.previousAt = at;
  }
  filledTotal += static_cast<std::int64_t>(written);
  state = s;
  return written;
}

unsigned dynamicLzwByte() {
  if (d.bytesLeft == 0) {
    if (!dynamicLzwString(d.bytePosition, d.bytesLeft)) return EndMark;
  }
  --d.bytesLeft;
  return *d.bytePosition++;
}
