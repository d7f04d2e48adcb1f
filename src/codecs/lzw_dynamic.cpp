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
//
// This file holds the byte-wise and string forms; lzw_dynamic_fast.cpp
// the block form over the same state.
#include "codecs/lzw_dynamic.h"

#include <algorithm>
#include <cstring>

#include "codecs/lzw_dynamic_steps.h"

namespace codecs {

using namespace lzwsteps;

void DynamicLzwDecoder::reset(int method, ByteInput& input) {
  Scalars& s = state_;
  s.tables = &tables_;
  s.input = &input;
  s.maxWidth = method == 9 ? Method9Width : Method8Width;
  s.tableLimit = 1 << s.maxWidth;
  s.widthByte = method != 9;
  s.width = MinWidth;
  s.largestCode = (1 << MinWidth) - 1;
  s.nextFree = FirstFreeCode;
  s.clearFlag = false;
  s.bitPosition = 0;
  s.usableBits = 0;
  s.codesLeft = 0;
  s.firstCall = true;
  s.ended = false;
  s.fault = DynamicLzwFault::None;
  s.widthFound = -1;
  // Nothing carries over from an earlier member: damaged data may name codes
  // this member never assigned, and they must decode the same whatever was
  // decoded before. A length of 0 also keeps every entry unvouched until
  // this member adds it (entry 256 included, assigned only after a clear).
  tables_.prefix.fill(0);
  tables_.suffix.fill(0);
  tables_.length.fill(0);
  // Nor does a place an earlier member's bytes were written to.
  tables_.position.fill(-1);
  s.window = nullptr;
  s.windowStart = INT64_MAX;
  s.previousAt = -1;
  tables_.bytePosition = nullptr;
  tables_.bytesLeft = 0;
}

bool DynamicLzwDecoder::string(const unsigned char*& bytes, std::size_t& length) {
  state_.windowStart = INT64_MAX;   // nothing of a block is at hand
  if (decodeNext(state_, nullptr, 0, -1, length) == Next::End) return false;
  bytes = tables_.bytePosition;
  return true;
}

unsigned DynamicLzwDecoder::get() {
  Tables& d = tables_;
  if (d.bytesLeft == 0) {
    if (!string(d.bytePosition, d.bytesLeft)) return EndOfInput;
  }
  --d.bytesLeft;
  return *d.bytePosition++;
}

std::size_t DynamicLzwDecoder::read(unsigned char* out, std::size_t room) {
  Tables& d = tables_;
  std::size_t written = 0;
  while (written < room) {
    if (d.bytesLeft == 0 && !string(d.bytePosition, d.bytesLeft)) break;
    const std::size_t part = std::min(d.bytesLeft, room - written);
    std::memcpy(out + written, d.bytePosition, part);
    d.bytePosition += part;
    d.bytesLeft -= part;
    written += part;
  }
  return written;
}

}  // namespace codecs
