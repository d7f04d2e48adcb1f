// ShrinkDecoder: ZIP method 1.
//
// Codes 0 to 255 are the bytes, 256 is the control code, 257 to 8191 are
// defined as the data goes: each new code extends the previous string by the
// first byte of the current one and takes the lowest free number at or
// above the search start. A partial clear frees every code that is no
// other's parent and sends the search back to 257, so freed numbers are
// reused from the lowest up.
#include "codecs/shrink_decoder.h"

#include <algorithm>
#include <cstring>

namespace codecs {

namespace {

constexpr int LargestCodeSize = 13;
constexpr unsigned ControlCode = 256;

}  // namespace

void ShrinkDecoder::reset(ByteInput& input, std::uint64_t length) {
  bits_.reset(input);
  parent_.fill(Undefined);
  std::fill(length_.begin(), length_.begin() + 256, std::uint16_t{1});
  std::fill(length_.begin() + 256, length_.end(), std::uint16_t{0});
  position_.fill(-1);
  produced_ = 0;
  previousAt_ = -1;
  stringStart_ = Codes + 1;
  for (int code = FirstFree; code <= Codes; ++code)
    free_[static_cast<std::size_t>(code - FirstFree)] = static_cast<std::uint16_t>(code);
  freeAt_ = 0;
  nextFree_ = FirstFree;
  codeSize_ = 9;
  previous_ = NoPrevious;
  remaining_ = length;
  fault_ = ShrinkFault::None;
}

// Mark the parents first, then free the unmarked: freeing in one pass would
// let a code freed early stop marking its own parent. The passes choose
// without branches, as the codes kept and freed alternate unpredictably.
void ShrinkDecoder::partialClear() {
  marks_.fill(0);
  // A free code marks the spare entry at Codes.
  for (int code = FirstFree; code < Codes; ++code) marks_[std::min<unsigned>(parent_[code], Codes)] = 1;
  // Masks rather than choices, which the compiler would make branches.
  for (int code = FirstFree; code < Codes; ++code) {
    const auto kept = static_cast<std::uint16_t>(-marks_[code]);   // all ones or none
    parent_[code] = static_cast<std::uint16_t>(parent_[code] | ~kept);
    length_[code] = static_cast<std::uint16_t>(length_[code] & kept);
  }
  std::size_t listed = 0;
  for (int code = FirstFree; code < Codes; ++code) {
    free_[listed] = static_cast<std::uint16_t>(code);
    listed += parent_[code] == Undefined ? 1 : 0;
  }
  free_[listed] = Codes;
  freeAt_ = 0;
  nextFree_ = free_[0];
}

// The string of code, laid out so that it ends just before `end`; false on a
// free code among the parents or a string longer than the room (which only a
// loop of parents in damaged data makes).
bool ShrinkDecoder::expand(int code, int end) {
  int at = end;
  while (code >= FirstFree) {
    const std::uint16_t parent = parent_[code];
    if (parent == Undefined) {
      fail(ShrinkFault::BadCode);
      return false;
    }
    if (at == 1) {
      fail(ShrinkFault::StringTooLong);
      return false;
    }
    string_[--at] = final_[code];
    code = parent;
  }
  if (code == static_cast<int>(ControlCode)) {
    fail(ShrinkFault::BadCode);
    return false;
  }
  string_[--at] = static_cast<std::uint8_t>(code);
  stringStart_ = at;
  return true;
}

// Reads codes until one yields a string (left in string_), handling the
// control commands on the way.
bool ShrinkDecoder::decodeCode() {
  for (;;) {
    const unsigned code = bits_.take(codeSize_);
    if (bits_.overrun()) {
      fail(ShrinkFault::InputEnded);
      return false;
    }
    if (code == ControlCode) {
      const unsigned command = bits_.take(codeSize_);
      if (bits_.overrun()) {
        fail(ShrinkFault::InputEnded);
        return false;
      }
      if (command == 1) {
        if (codeSize_ == LargestCodeSize) {
          fail(ShrinkFault::BadCodeSize);
          return false;
        }
        ++codeSize_;
      } else if (command == 2) {
        partialClear();
      }
      continue;
    }
    constexpr int End = Codes + 1;
    if (previous_ == NoPrevious) {
      // The first code names a byte.
      if (code > 255) {
        fail(ShrinkFault::BadCode);
        return false;
      }
      string_[End - 1] = static_cast<std::uint8_t>(code);
      stringStart_ = End - 1;
    } else if (code < FirstFree || parent_[code] != Undefined) {
      if (!expand(static_cast<int>(code), End)) return false;
    } else {
      // A free code can only be the one about to be defined: the previous
      // string followed by its own first byte.
      if (static_cast<int>(code) != nextFree_) {
        fail(ShrinkFault::BadCode);
        return false;
      }
      if (!expand(previous_, End - 1)) return false;
      string_[End - 1] = string_[stringStart_];
    }
    if (previous_ != NoPrevious) define(string_[stringStart_]);
    previous_ = static_cast<std::uint16_t>(code);
    previousAt_ = -1;   // the string goes out through string_
    return true;
  }
}

// The next code, the previous string followed by the first byte of the
// current one, at the lowest free number; none once the table is full. It
// is vouched for when the previous code is.
void ShrinkDecoder::define(std::uint8_t first) {
  if (nextFree_ >= Codes) return;
  const auto code = static_cast<std::size_t>(nextFree_);
  const int known = length_[previous_];
  parent_[code] = previous_;
  final_[code] = first;
  length_[code] = static_cast<std::uint16_t>(known == 0 ? 0 : known + 1);
  position_[code] = known != 0 && previousAt_ >= 0 ? previousAt_ : -1;
  nextFree_ = free_[static_cast<std::size_t>(++freeAt_)];
}

// The rest of the string in string_, as much as room holds.
std::size_t ShrinkDecoder::deliver(unsigned char* out, std::size_t room) {
  const std::size_t count = std::min(static_cast<std::size_t>(Codes + 1 - stringStart_), room);
  std::memcpy(out, string_.data() + stringStart_, count);
  stringStart_ += static_cast<int>(count);
  return count;
}

std::size_t ShrinkDecoder::readWalked(unsigned char* out, std::size_t room) {
  const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(room, remaining_));
  std::size_t written = 0;
  while (written < most && fault_ == ShrinkFault::None) {
    if (stringStart_ == Codes + 1 && !decodeCode()) break;
    written += deliver(out + written, most - written);
  }
  remaining_ -= written;
  produced_ += static_cast<std::int64_t>(written);
  return written;
}

// The common strings in one piece, and the walk for the rest: the control
// codes, the first code, codes left to the walk and strings that end near
// the end of the room.
std::size_t ShrinkDecoder::read(unsigned char* out, std::size_t room) {
  const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(room, remaining_));
  const std::int64_t blockStart = produced_;
  std::size_t written = 0;
  while (written < most && fault_ == ShrinkFault::None) {
    if (stringStart_ == Codes + 1) {
      written = commonStrings(out, written, most, blockStart);
      if (written == most || !decodeCode()) break;
    }
    written += deliver(out + written, most - written);
  }
  remaining_ -= written;
  produced_ += static_cast<std::int64_t>(written);
  return written;
}

}  // namespace codecs
