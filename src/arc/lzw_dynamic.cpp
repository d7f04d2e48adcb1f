// DynamicLzwDecoder: the LZW of methods 8 (9 to 12 bits) and 9 (9 to 13 bits).
//
// Codes 0..255 are the single bytes, 256 clears the table, new strings get
// codes from 257 up. Codes are packed least-significant bit first in groups
// of eight codes of one width; a group is dropped whole when the width
// changes or the table is cleared, so the next code starts a fresh group.
#include "arc/lzw_dynamic.h"

#include <array>
#include <cstring>
#include <cstdint>

#include "arc/member_source.h"
#include "shell/errors.h"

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
  // Two steps of a chain at once: the code two steps back and the last two
  // bytes of the string, set when the entry is added. The walk takes them
  // whenever the string has three bytes or more, which halves its length.
  std::array<std::uint16_t, MaxTableCodes> prefix2;
  std::array<std::uint16_t, MaxTableCodes> lastPair;   // earlier byte low, last byte high
  // Filled downward, so that a string lies in forward order; the slack after
  // its top lets a short string be copied in one fixed-size move.
  std::array<std::uint8_t, StackBytes + LzwStringSlack> stack;
  std::array<std::uint8_t, GroupBytes + 3> group;   // padding lets a code be fetched as 3 bytes
  int maxWidth = Method8Width;
  int tableLimit = 4096;
  int nextFree = FirstFreeCode;
  int width = MinWidth;
  int largestCode = 511;
  int bitPosition = 0;
  int usableBits = 0;
  bool clearFlag = false;
  bool firstCall = true;
  bool ended = false;
  bool widthByte = true;                 // method 8 data begins with its width
  std::uint16_t previous = 0;
  std::uint8_t firstByte = 0;
  ByteSource input = nullptr;
  // The byte-wise form: the rest of the current string.
  const std::uint8_t* bytePosition = nullptr;
  std::size_t bytesLeft = 0;
};
DynamicState d;

// A new group: at most one call in eight codes.
[[gnu::noinline]] bool startGroup() {
  if (d.nextFree > d.largestCode) {
    ++d.width;
    // At the widest width the largest code becomes the table limit itself,
    // which the next free code never exceeds: the width stays.
    d.largestCode = d.width == d.maxWidth ? d.tableLimit : (1 << d.width) - 1;
  }
  if (d.clearFlag) {
    d.width = MinWidth;
    d.largestCode = (1 << MinWidth) - 1;
    d.clearFlag = false;
  }
  int count = 0;
  const bool direct = d.input == memberBytes;
  // A whole group at hand in the input region is taken in one move.
  const auto want = static_cast<std::uint32_t>(d.width);
  if (direct && memberSize >= want && transfer.inputPosition < transfer.inputCount &&
      transfer.inputCount - transfer.inputPosition >= want) {
    std::memcpy(d.group.data(), transfer.data + transfer.inputPosition, want);
    transfer.inputPosition += want;
    memberSize -= want;
    count = d.width;
  }
  while (count < d.width) {
    const unsigned byte = direct ? nextMemberByte() : d.input();
    if (byte > 255) break;
    d.group[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(byte);
  }
  if (count == 0) return false;
  for (int i = count; i < GroupBytes + 3; ++i) d.group[static_cast<std::size_t>(i)] = 0;
  d.bitPosition = 0;
  d.usableBits = 8 * count - (d.width - 1);
  return true;
}

inline bool readCode(int& code) {
  if (d.clearFlag || d.bitPosition >= d.usableBits || d.nextFree > d.largestCode) {
    if (!startGroup()) return false;
  }
  const std::size_t at = static_cast<std::size_t>(d.bitPosition >> 3);
  const std::uint32_t bits = static_cast<std::uint32_t>(d.group[at]) | (static_cast<std::uint32_t>(d.group[at + 1]) << 8) |
                             (static_cast<std::uint32_t>(d.group[at + 2]) << 16);
  code = static_cast<int>((bits >> (d.bitPosition & 7)) & ((1u << d.width) - 1));
  d.bitPosition += d.width;
  return true;
}

void resetSingleBytes() {
  for (int i = 0; i < ClearCode; ++i) {
    d.prefix[static_cast<std::size_t>(i)] = 0;
    d.suffix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  }
}

bool finish() {
  d.ended = true;
  return false;
}

[[noreturn]] void stringTooLong() {
  d.ended = true;
  reportError(ErrorAction::Abandon, 7);
  throw LoopPointResume{};   // not reached: the abandon action resumes the loop point
}

}  // namespace

void initDynamicLzw(int method, ByteSource input) {
  d.maxWidth = method == 9 ? Method9Width : Method8Width;
  d.tableLimit = 1 << d.maxWidth;
  d.widthByte = method != 9;
  d.width = MinWidth;
  d.largestCode = (1 << MinWidth) - 1;
  d.nextFree = FirstFreeCode;
  d.clearFlag = false;
  d.bitPosition = 0;
  d.usableBits = 0;
  d.firstCall = true;
  d.ended = false;
  d.input = input;
  d.bytePosition = nullptr;
  d.bytesLeft = 0;
}

bool dynamicLzwString(const unsigned char*& bytes, std::size_t& length) {
  if (d.ended) return false;
  int code;
  if (d.firstCall) {
    d.firstCall = false;
    if (d.widthByte) {
      const unsigned bits = d.input();
      if (bits != Method8Width) {
        reportError(ErrorAction::Warning, 21, bits > 255 ? -1 : static_cast<int>(bits), Method8Width);
        return finish();
      }
    }
    resetSingleBytes();
    if (!readCode(code)) return finish();
    d.previous = static_cast<std::uint16_t>(code);
    d.firstByte = static_cast<std::uint8_t>(code);
    d.stack[StackBytes - 1] = d.firstByte;
    bytes = &d.stack[StackBytes - 1];
    length = 1;
    return true;
  }

  if (!readCode(code)) return finish();
  if (code == ClearCode) {
    // The first code after a clear adds an entry at 256, which is never
    // looked up; the additions after it start at 257.
    resetSingleBytes();
    d.clearFlag = true;
    d.nextFree = ClearCode;
    if (!readCode(code)) return finish();
  }

  const int incoming = code;
  int top = StackBytes;
  // A code not yet assigned is the string being defined: the previous
  // string followed by its own first byte (the KwKwK case).
  if (code >= d.nextFree) {
    d.stack[static_cast<std::size_t>(--top)] = d.firstByte;
    code = d.previous;
  }
  while (code >= ClearCode) {
    const int before = d.prefix[static_cast<std::size_t>(code)];
    if (before >= ClearCode && top >= 2) {
      top -= 2;
      const std::uint16_t pair = d.lastPair[static_cast<std::size_t>(code)];
      d.stack[static_cast<std::size_t>(top)] = static_cast<std::uint8_t>(pair);
      d.stack[static_cast<std::size_t>(top) + 1] = static_cast<std::uint8_t>(pair >> 8);
      code = d.prefix2[static_cast<std::size_t>(code)];
      continue;
    }
    if (top == 0) stringTooLong();
    d.stack[static_cast<std::size_t>(--top)] = d.suffix[static_cast<std::size_t>(code)];
    code = before;
  }
  if (top == 0) stringTooLong();
  d.firstByte = d.suffix[static_cast<std::size_t>(code)];
  d.stack[static_cast<std::size_t>(--top)] = d.firstByte;

  if (d.nextFree < d.tableLimit) {
    const auto entry = static_cast<std::size_t>(d.nextFree);
    d.prefix[entry] = d.previous;
    d.suffix[entry] = d.firstByte;
    d.prefix2[entry] = d.prefix[d.previous];
    d.lastPair[entry] = static_cast<std::uint16_t>(d.suffix[d.previous] | (d.firstByte << 8));
    ++d.nextFree;
  }
  d.previous = static_cast<std::uint16_t>(incoming);
  bytes = &d.stack[static_cast<std::size_t>(top)];
  length = static_cast<std::size_t>(StackBytes - top);
  return true;
}

unsigned dynamicLzwByte() {
  if (d.bytesLeft == 0) {
    if (!dynamicLzwString(d.bytePosition, d.bytesLeft)) return EndMark;
  }
  --d.bytesLeft;
  return *d.bytePosition++;
}
