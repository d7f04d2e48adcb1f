// LhStaticDecoder: LZH -lh4- to -lh7-.
//
// Each block gives its symbol count, then three canonical codes: the code
// of the code lengths, the literal/length code (its lengths coded with the
// first, runs of zeros shortened), and the position code. A position code q
// above 1 stands for 2^(q-1) plus q - 1 more bits.
#include "codecs/lh_static_decoder.h"

#include <algorithm>

namespace codecs {

void LhStaticDecoder::reset(ByteInput& input, std::uint64_t length, LhMethod method) {
  bits_.reset(input);
  shape_ = lhMethodShape(method);
  window_.reset(shape_.window, ' ', 0);
  blockLeft_ = 0;
  remaining_ = length;
  fault_ = LhFault::None;
}

// The code-length code and the position code: a count, then each length in
// 3 bits (7 and up continued by 1 bits); the code-length code has a 2-bit
// run of zeros after its third length. A count of 0 names one symbol that
// takes no bits.
template <typename Code>
bool LhStaticDecoder::readLengthList(Code& code, int symbols, int countBits, bool zeroRun) {
  const int count = static_cast<int>(bits_.take(countBits));
  if (count == 0) {
    const int symbol = static_cast<int>(bits_.take(countBits));
    if (symbol >= symbols) return false;
    code.buildSingle(symbol);
    return true;
  }
  if (count > symbols) return false;
  int i = 0;
  while (i < count) {
    bits_.need(3);
    int length = static_cast<int>(bits_.take(3));
    if (length == 7) {
      while (bits_.take(1) == 1) {
        if (++length > LongestPrefixCode || bits_.overrun()) return false;
      }
    }
    lengths_[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(length);
    if (zeroRun && i == 3) {
      for (unsigned zeros = bits_.take(2); zeros != 0 && i < count; --zeros) lengths_[static_cast<std::size_t>(i++)] = 0;
    }
  }
  std::fill(lengths_.begin() + count, lengths_.begin() + symbols, std::uint8_t{0});
  return code.buildCanonical(lengths_.data(), symbols);
}

bool LhStaticDecoder::readLiteralCode() {
  const int count = static_cast<int>(bits_.take(9));
  if (count == 0) {
    const int symbol = static_cast<int>(bits_.take(9));
    if (symbol >= LhLiteralSymbols) return false;
    literals_.buildSingle(symbol);
    return true;
  }
  if (count > LhLiteralSymbols) return false;
  int i = 0;
  while (i < count) {
    const int k = lengthCode_.decode(bits_);
    if (k < 0 || bits_.overrun()) return false;
    int zeros = 0;
    if (k == 0)
      zeros = 1;
    else if (k == 1)
      zeros = 3 + static_cast<int>(bits_.take(4));
    else if (k == 2)
      zeros = 20 + static_cast<int>(bits_.take(9));
    else
      lengths_[static_cast<std::size_t>(i++)] = static_cast<std::uint8_t>(k - 2);
    if (i + zeros > count) return false;
    std::fill_n(lengths_.begin() + i, zeros, std::uint8_t{0});
    i += zeros;
  }
  std::fill(lengths_.begin() + count, lengths_.end(), std::uint8_t{0});
  return literals_.buildCanonical(lengths_.data(), LhLiteralSymbols);
}

bool LhStaticDecoder::readBlock() {
  blockLeft_ = bits_.take(16);
  const bool good = blockLeft_ != 0 && readLengthList(lengthCode_, LhLengthSymbols, 5, true) && readLiteralCode() &&
                    readLengthList(positions_, shape_.positionCodes, shape_.positionCountBits, false);
  if (bits_.overrun()) {
    fail(LhFault::InputEnded);
    return false;
  }
  if (!good) fail(LhFault::BadTable);
  return good;
}

std::size_t LhStaticDecoder::read(unsigned char* out, std::size_t room) {
  std::size_t written = 0;
  while (written < room && remaining_ != 0 && fault_ == LhFault::None) {
    if (window_.copying()) {
      const std::size_t count = window_.copyOn(out + written, std::min<std::uint64_t>(room - written, remaining_));
      written += count;
      remaining_ -= count;
      continue;
    }
    if (blockLeft_ == 0 && !readBlock()) break;
    --blockLeft_;
    const int symbol = literals_.decode(bits_);
    if (symbol < 0) {
      fail(bits_.endsWithin(LongestPrefixCode) ? LhFault::InputEnded : LhFault::BadCode);
      break;
    }
    if (symbol < 256) {
      if (bits_.overrun()) {
        fail(LhFault::InputEnded);
        break;
      }
      window_.put(static_cast<unsigned char>(symbol));
      out[written++] = static_cast<unsigned char>(symbol);
      --remaining_;
      continue;
    }
    const int q = positions_.decode(bits_);
    if (q < 0) {
      fail(bits_.endsWithin(LongestPrefixCode) ? LhFault::InputEnded : LhFault::BadCode);
      break;
    }
    const std::size_t distance = q <= 1 ? static_cast<std::size_t>(q) : (std::size_t{1} << (q - 1)) + bits_.take(q - 1);
    if (bits_.overrun()) {
      fail(LhFault::InputEnded);
      break;
    }
    window_.startCopy(distance + 1, static_cast<std::size_t>(symbol - 253));
  }
  return written;
}

}  // namespace codecs
