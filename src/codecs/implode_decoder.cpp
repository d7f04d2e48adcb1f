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

// True when the member has bytes to give and its tables are read.
bool ImplodeDecoder::ready() {
  if (remaining_ == 0 || fault_ != ImplodeFault::None) return false;
  return tablesRead_ || readTables();
}

std::size_t ImplodeDecoder::readWalked(unsigned char* out, std::size_t room) {
  return ready() ? walk(out, room) : 0;
}

// A match left over from the last read first, then the common symbols
// straight into out, and the walk for the rest of the room: its last
// symbols, and those near the end of the input.
std::size_t ImplodeDecoder::read(unsigned char* out, std::size_t room) {
  if (!ready()) return 0;
  std::size_t written = 0;
  if (window_.copying()) {
    written = window_.copyOn(out, std::min<std::uint64_t>(room, remaining_));
    remaining_ -= written;
  }
  written = commonSymbols(out, written, room);
  return written + walk(out + written, room - written);
}

// Each symbol through the window, the walk of the format itself.
std::size_t ImplodeDecoder::walk(unsigned char* out, std::size_t room) {
  if (fault_ != ImplodeFault::None) return 0;
  std::size_t written = 0;
  while (written < room && remaining_ != 0) {
    if (window_.copying()) {
      const std::size_t count = window_.copyOn(out + written, std::min<std::uint64_t>(room - written, remaining_));
      written += count;
      remaining_ -= count;
      continue;
    }
    Symbol symbol;
    if (!nextSymbol<false>(bits_, symbol)) break;
    if (bits_.overrun()) {
      fail(ImplodeFault::InputEnded);
      break;
    }
    if (symbol.length == 0) {
      window_.put(symbol.literal);
      out[written++] = symbol.literal;
      --remaining_;
    } else {
      window_.startCopy(symbol.distance, symbol.length);
    }
  }
  return written;
}

}  // namespace codecs
