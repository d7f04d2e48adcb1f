// ImplodeDecoder: ZIP method 6.
//
// The tables come first (literals when flag bit 2 is set, then lengths and
// distances), each as a count of bytes whose nibbles give runs of values
// and their code lengths. Then a 1 bit is a literal and a 0 bit a match:
// the low distance bits plainly, the high part and the length by their
// tables (length value 63 takes 8 more bits). Copies may reach before the
// start of the output, which reads as zeros.
#include "codecs/implode_decoder.h"

#include <algorithm>

namespace codecs {

void ImplodeDecoder::reset(ByteInput& input, std::uint64_t length, bool bigWindow, bool literalTable) {
  bits_.reset(input);
  window_.reset(8192, 0, 0);
  bigWindow_ = bigWindow;
  literalTable_ = literalTable;
  tablesRead_ = false;
  remaining_ = length;
  fault_ = ImplodeFault::None;
}

template <typename Code>
bool ImplodeDecoder::readTable(Code& code, int values) {
  const unsigned bytes = bits_.take(8) + 1;
  int filled = 0;
  for (unsigned i = 0; i < bytes; ++i) {
    const unsigned byte = bits_.take(8);
    const int run = static_cast<int>(byte >> 4) + 1;
    if (filled + run > values) {
      fail(ImplodeFault::BadTable);
      return false;
    }
    std::fill_n(codeLengths_.begin() + filled, run, static_cast<std::uint8_t>((byte & 15) + 1));
    filled += run;
  }
  if (bits_.overrun()) {
    fail(ImplodeFault::InputEnded);
    return false;
  }
  if (filled != values || !code.buildImplode(codeLengths_.data(), values)) {
    fail(ImplodeFault::BadTable);
    return false;
  }
  return true;
}

bool ImplodeDecoder::readTables() {
  if (literalTable_ && !readTable(literals_, 256)) return false;
  if (!readTable(lengths_, 64) || !readTable(distances_, 64)) return false;
  tablesRead_ = true;
  return true;
}

std::size_t ImplodeDecoder::read(unsigned char* out, std::size_t room) {
  if (remaining_ == 0 || fault_ != ImplodeFault::None) return 0;
  if (!tablesRead_ && !readTables()) return 0;
  const int lowBits = bigWindow_ ? 7 : 6;
  const unsigned shortest = literalTable_ ? 3 : 2;
  std::size_t written = 0;
  while (written < room && remaining_ != 0) {
    if (window_.copying()) {
      const std::size_t count = window_.copyOn(out + written, std::min<std::uint64_t>(room - written, remaining_));
      written += count;
      remaining_ -= count;
      continue;
    }
    bits_.need(1 + lowBits);
    if (bits_.take(1) == 1) {
      int byte;
      if (literalTable_) {
        byte = literals_.decode(bits_);
        if (byte < 0) {
          fail(bits_.endsWithin(LongestPrefixCode) ? ImplodeFault::InputEnded : ImplodeFault::BadCode);
          break;
        }
      } else {
        byte = static_cast<int>(bits_.take(8));
      }
      if (bits_.overrun()) {
        fail(ImplodeFault::InputEnded);
        break;
      }
      window_.put(static_cast<unsigned char>(byte));
      out[written++] = static_cast<unsigned char>(byte);
      --remaining_;
      continue;
    }
    const unsigned low = bits_.take(lowBits);
    const int high = distances_.decode(bits_);
    const int lengthCode = high < 0 ? -1 : lengths_.decode(bits_);
    if (lengthCode < 0) {
      fail(bits_.endsWithin(LongestPrefixCode) ? ImplodeFault::InputEnded : ImplodeFault::BadCode);
      break;
    }
    std::size_t length = static_cast<std::size_t>(lengthCode) + shortest;
    if (lengthCode == 63) length += bits_.take(8);
    if (bits_.overrun()) {
      fail(ImplodeFault::InputEnded);
      break;
    }
    const std::size_t distance = (static_cast<std::size_t>(high) << lowBits) + low;
    window_.startCopy(distance + 1, length);
  }
  return written;
}

}  // namespace codecs
