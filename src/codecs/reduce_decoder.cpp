// ReduceDecoder: ZIP methods 2 to 5.
//
// The follower sets come first, for byte 255 down to 0. Then each byte is
// either 8 plain bits or, after a 0 flag, an index into the set of the byte
// before it. Those bytes form the copy language: 90 00 is a literal 90, 90 V
// starts a copy whose length is in V's low 8 - f bits (all ones: one more
// byte adds to it) and whose distance takes V's high f bits above one more
// byte.
#include "codecs/reduce_decoder.h"

#include <algorithm>

namespace codecs {

namespace {

constexpr unsigned Marker = 0x90;

// Bits of an index into a set of n bytes: enough for 0 .. n - 1, at least 1.
constexpr std::uint8_t indexWidth(unsigned n) {
  std::uint8_t bits = 1;
  while ((1u << bits) < n) ++bits;
  return bits;
}

}  // namespace

void ReduceDecoder::reset(ByteInput& input, std::uint64_t length, int factor) {
  bits_.reset(input);
  window_.reset(4096, 0, 0);  // bytes before the start read as zeros
  factor_ = std::clamp(factor, 1, 4);
  setsRead_ = false;
  last_ = 0;
  stage_ = Stage::Literal;
  marker_ = 0;
  copyLength_ = 0;
  remaining_ = length;
  fault_ = ReduceFault::None;
}

bool ReduceDecoder::readFollowerSets() {
  for (int byte = 255; byte >= 0; --byte) {
    const unsigned size = bits_.take(6);
    if (size > 32) {
      fail(ReduceFault::BadFollowerSet);
      return false;
    }
    setSizes_[static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(size);
    indexBits_[static_cast<std::size_t>(byte)] = indexWidth(size);
    for (unsigned i = 0; i < size; ++i)
      sets_[static_cast<std::size_t>(byte)][i] = static_cast<std::uint8_t>(bits_.take(8));
  }
  if (bits_.overrun()) {
    fail(ReduceFault::InputEnded);
    return false;
  }
  setsRead_ = true;
  return true;
}

// The next byte of the copy language, or -1 at a fault.
int ReduceDecoder::nextByte() {
  bits_.need(16);
  const unsigned size = setSizes_[last_];
  unsigned byte;
  if (size == 0 || bits_.take(1) == 1) {
    byte = bits_.take(8);
  } else {
    const unsigned index = bits_.take(indexBits_[last_]);
    if (index >= size) {
      fail(ReduceFault::BadIndex);
      return -1;
    }
    byte = sets_[last_][index];
  }
  if (bits_.overrun()) {
    fail(ReduceFault::InputEnded);
    return -1;
  }
  last_ = static_cast<std::uint8_t>(byte);
  return static_cast<int>(byte);
}

std::size_t ReduceDecoder::read(unsigned char* out, std::size_t room) {
  if (remaining_ == 0 || fault_ != ReduceFault::None) return 0;
  if (!setsRead_ && !readFollowerSets()) return 0;
  const unsigned lengthMask = (1u << (8 - factor_)) - 1;
  std::size_t written = 0;
  while (written < room && remaining_ != 0) {
    if (window_.copying()) {
      const std::size_t count = window_.copyOn(out + written, std::min<std::uint64_t>(room - written, remaining_));
      written += count;
      remaining_ -= count;
      continue;
    }
    const int next = nextByte();
    if (next < 0) break;
    const auto byte = static_cast<unsigned>(next);
    switch (stage_) {
      case Stage::Literal:
        if (byte == Marker) {
          stage_ = Stage::Marker;
        } else {
          window_.put(static_cast<unsigned char>(byte));
          out[written++] = static_cast<unsigned char>(byte);
          --remaining_;
        }
        break;
      case Stage::Marker:
        if (byte == 0) {
          window_.put(static_cast<unsigned char>(Marker));
          out[written++] = static_cast<unsigned char>(Marker);
          --remaining_;
          stage_ = Stage::Literal;
        } else {
          marker_ = byte;
          copyLength_ = byte & lengthMask;
          stage_ = copyLength_ == lengthMask ? Stage::ExtraLength : Stage::Distance;
        }
        break;
      case Stage::ExtraLength:
        copyLength_ += byte;
        stage_ = Stage::Distance;
        break;
      case Stage::Distance: {
        const std::size_t distance = (marker_ >> (8 - factor_)) * 256 + byte + 1;
        window_.startCopy(distance, copyLength_ + 3);
        stage_ = Stage::Literal;
        break;
      }
    }
  }
  return written;
}

}  // namespace codecs
