// The block form of the implode decoder: literals and matches written
// straight into the caller's region, a match copied from the region itself
// where it reaches no further back than the region's start, and the window
// brought up to date once at the end.
#include <algorithm>
#include <cstring>

#include "codecs/implode_decoder.h"

namespace codecs {

namespace {

constexpr std::size_t LongestMatch = 63 + 255 + 3;
// Copies go 16 bytes at a time and may write that far past their end.
constexpr std::size_t CopySlack = 16;
// The bits of the longest symbol: the flag, the low distance bits, two
// codes and the extra length byte.
constexpr int SymbolBits = 1 + 7 + 2 * LongestPrefixCode + 8;

// length bytes from distance back, one at a time as the format reads, in
// moves of 16 bytes where the source lies at least that far back.
[[gnu::always_inline]] inline void copyBack(unsigned char* to, std::size_t distance, std::size_t length) {
  const unsigned char* from = to - distance;
  if (distance >= CopySlack) {
    for (std::size_t i = 0; i < length; i += 16) {
      unsigned char move[16];
      std::memcpy(move, from + i, 16);
      std::memcpy(to + i, move, 16);
    }
  } else {
    for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
  }
}

}  // namespace

// The common run of symbols: each one whose bits are all in hand and whose
// bytes fit in the room with a whole match and the slack to spare. It stops
// before any other, or at damage (which it answers as the walk does), and
// leaves no match pending.
std::size_t ImplodeDecoder::commonSymbols(unsigned char* __restrict out, std::size_t written, std::size_t room) {
  const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(room, written + remaining_));
  if (most < LongestMatch + CopySlack || window_.copying()) return written;
  const std::size_t limit = most - LongestMatch - CopySlack;
  const std::size_t start = written;
  LsbBitReader bits = bits_;
  while (written <= limit && bits.need(SymbolBits)) {
    Symbol symbol;
    if (!nextSymbol<true>(bits, symbol)) break;
    if (symbol.length == 0) {
      out[written++] = symbol.literal;
      continue;
    }
    const std::size_t distance = symbol.distance;
    const std::size_t length = symbol.length;
    unsigned char* const to = out + written;
    if (distance <= written) {
      copyBack(to, distance, length);
    } else {
      // The bytes before the region come from the window, which holds
      // everything up to out + start; the rest from the region.
      const std::size_t before = std::min(length, distance - written);
      window_.copyBehind(start + distance - written, to, before);
      if (before < length) copyBack(to + before, distance, length - before);
    }
    written += length;
  }
  bits_ = bits;
  window_.append(out + start, written - start);
  remaining_ -= written - start;
  return written;
}

}  // namespace codecs
