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
  stringStart_ = Codes + 1;
  nextFree_ = FirstFree;
  codeSize_ = 9;
  previous_ = NoPrevious;
  remaining_ = length;
  fault_ = ShrinkFault::None;
}

void ShrinkDecoder::findNextFree() {
  while (nextFree_ < Codes && parent_[nextFree_] != Undefined) ++nextFree_;
}

// Mark the parents first, then free the unmarked: freeing in one pass would
// let a code freed early stop marking its own parent.
void ShrinkDecoder::partialClear() {
  marks_.fill(0);
  for (int code = FirstFree; code < Codes; ++code) {
    const std::uint16_t parent = parent_[code];
    if (parent != Undefined && parent >= FirstFree) marks_[parent] = 1;
  }
  for (int code = FirstFree; code < Codes; ++code)
    if (marks_[code] == 0) parent_[code] = Undefined;
  nextFree_ = FirstFree;
  findNextFree();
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
    if (previous_ != NoPrevious && nextFree_ < Codes) {
      parent_[nextFree_] = previous_;
      final_[nextFree_] = string_[stringStart_];
      ++nextFree_;
      findNextFree();
    }
    previous_ = static_cast<std::uint16_t>(code);
    return true;
  }
}

std::size_t ShrinkDecoder::read(unsigned char* out, std::size_t room) {
  std::size_t written = 0;
  while (written < room && remaining_ != 0 && fault_ == ShrinkFault::None) {
    if (stringStart_ == Codes + 1 && !decodeCode()) break;
    const std::size_t count = std::min<std::uint64_t>(
        {static_cast<std::uint64_t>(Codes + 1 - stringStart_), room - written, remaining_});
    std::memcpy(out + written, string_.data() + stringStart_, count);
    stringStart_ += static_cast<int>(count);
    written += count;
    remaining_ -= count;
  }
  return written;
}

}  // namespace codecs
