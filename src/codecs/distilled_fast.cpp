// The common tokens of a distilled member: a wider table over the stored
// tree, and the loop that takes literals and matches through it straight
// from the input window into the caller's area.
#include <algorithm>
#include <bit>
#include <cstring>

#include "codecs/distilled.h"
#include "codecs/distilled_codes.h"

namespace codecs {

namespace {

// Bytes of the window a load of eight may read beyond the last byte taken.
constexpr std::size_t LoadBytes = 8;
// The low bits of every distance past the first 4 KB.
constexpr int LowBits = DistilledMostLowBits;
constexpr std::uint32_t LowMask = (1u << LowBits) - 1;

std::uint64_t loadLittle(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

struct Leaf {
  int symbol = -1;   // -1: no leaf within the bits
  int depth = 0;
};

// The leaf the bits of pattern lead to from the root within deepest bits,
// as the walk of the decoder finds it.
Leaf walk(const std::array<std::uint16_t, DistilledDecoder::MaxNodes>& nodes, int n, unsigned pattern, int deepest) {
  int pair = n - 2;
  for (int depth = 1; depth <= deepest; ++depth) {
    const int value = nodes[static_cast<std::size_t>(pair + static_cast<int>((pattern >> (depth - 1)) & 1))];
    if (value >= n) return {value - n, depth};
    if (value + 1 >= n) return {};
    pair = value;
  }
  return {};
}

}  // namespace

// A code the walk of symbol() reaches is found there within TableBits
// bits, or within n + 1 when the tree is deeper: the table holds only the
// leaves it would reach, so a looping tree stays a fault there.
void DistilledDecoder::buildFastTable() {
  const int n = nodeCount_;
  const int deepest = std::min(FastBits, std::max(TableBits, n + 1));
  for (unsigned pattern = 0; pattern < fast_.size(); ++pattern) {
    FastEntry entry;
    const Leaf first = walk(nodes_, n, pattern, deepest);
    if (first.symbol >= 0 && first.symbol < EndSymbol) {
      entry = {static_cast<std::uint8_t>(first.depth), Token::OneLiteral, static_cast<std::uint8_t>(first.symbol), 0};
      const Leaf second = walk(nodes_, n, pattern >> first.depth, std::min(deepest, FastBits - first.depth));
      if (second.symbol >= 0 && second.symbol < EndSymbol) {
        entry.length = static_cast<std::uint8_t>(first.depth + second.depth);
        entry.token = Token::TwoLiterals;
        entry.second = static_cast<std::uint8_t>(second.symbol);
      }
    } else if (first.symbol > EndSymbol && static_cast<std::size_t>(first.symbol - LengthBias) <= FastMatch) {
      const auto length = static_cast<std::uint8_t>(first.symbol - LengthBias);
      entry = {static_cast<std::uint8_t>(first.depth), Token::MatchLength, length, 0};
      const DistilledTopEntry top = DistilledTopTable[(pattern >> first.depth) & ((1u << DistilledTopBits) - 1)];
      if (top.length != 0 && first.depth + top.length <= FastBits)
        entry = {static_cast<std::uint8_t>(first.depth + top.length), Token::Match, length, top.top};
    }
    fast_[pattern] = entry;
  }
  fastBuilt_ = true;
}

// The bits come straight from the window through a word topped up to at
// least 56 bits before each token, which takes at most 12 + 8 + 7 of them;
// the loop stops while eight bytes of the window are left, and while the
// area has room for two literals or the longest match it copies. At the end
// the reader gets back the bits in hand and the window gives up the bytes
// laid into them, the state the walk would have had.
void DistilledDecoder::commonTokens(LsbBitReader& bits, unsigned char* const out, unsigned char*& atOut,
                                    unsigned char* const end) {
  constexpr std::size_t Room = FastMatch + 8;
  if (static_cast<std::size_t>(end - atOut) < Room) return;
  ByteInput& input = bits.input();
  if (input.available() < LoadBytes) return;
  const unsigned char* const start = input.data();
  const unsigned char* const last = start + (input.available() - LoadBytes);
  const unsigned char* next = start;
  unsigned char* at = atOut;
  unsigned char* const stop = end - Room;
  std::uint64_t word = bits.held();
  int count = bits.count();
  const FastEntry* const table = fast_.data();
  constexpr std::uint64_t Mask = (std::uint64_t{1} << FastBits) - 1;
  while (at <= stop && next <= last) {
    word |= loadLittle(next) << count;
    next += (63 - count) >> 3;
    count |= 56;
    const FastEntry entry = table[word & Mask];
    if (entry.token <= Token::TwoLiterals) {
      if (entry.token == Token::Walk) break;
      // Both bytes stored, the second written over when there was one.
      at[0] = entry.first;
      at[1] = entry.second;
      at += static_cast<std::size_t>(entry.token);
      word >>= entry.length;
      count -= entry.length;
      continue;
    }
    word >>= entry.length;
    count -= entry.length;
    std::uint32_t top = entry.second;
    if (entry.token == Token::MatchLength) {
      const DistilledTopEntry code = DistilledTopTable[word & ((1u << DistilledTopBits) - 1)];
      top = code.top;
      word >>= code.length;
      count -= code.length;
    }
    const std::uint32_t distance = (top << LowBits) + static_cast<std::uint32_t>(word & LowMask) + 1;
    word >>= LowBits;
    count -= LowBits;
    const std::size_t length = entry.first;
    if (distance >= 8 && distance <= static_cast<std::size_t>(at - out)) {
      // Eight at a time: the source lies at least a step back, and the
      // last step's overhang falls within the room kept. Most matches are
      // the first step alone.
      std::memcpy(at, at - distance, 8);
      for (std::size_t i = 8; i < length; i += 8) std::memcpy(at + i, at - distance + i, 8);
      at += length;
    } else {
      window_.match(out, at, end, static_cast<std::uint32_t>(length), distance);
    }
  }
  input.advance(static_cast<std::size_t>(next - start));
  bits.hold(word, count);
  atOut = at;
}

}  // namespace codecs
