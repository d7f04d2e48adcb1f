// The distilled decoder: the stored tree, then symbols and matches into the
// window and the caller's area together.
#include "codecs/distilled.h"

#include <cstring>

#include "codecs/distilled_codes.h"

namespace codecs {

void DistilledDecoder::reset(ByteInput& input, std::uint64_t length) {
  bits_.reset(input);
  nodeCount_ = 0;
  // Distances that reach before the member's start read spaces.
  window_.reset(' ');
  left_ = length;
  treeRead_ = false;
  fastBuilt_ = false;
  finished_ = length == 0;
  fault_ = DistilledFault::None;
}

bool DistilledDecoder::fail(DistilledFault fault) {
  fault_ = fault;
  finished_ = true;
  return false;
}

bool DistilledDecoder::readTree() {
  std::uint32_t count = 0;
  std::uint32_t width = 0;
  if (!bits_.get(16, count) || !bits_.get(8, width)) return fail(DistilledFault::InputEnded);
  if (count < MinNodes || count > MaxNodes || width < 1 || width > MaxNodeWidth) return fail(DistilledFault::BadTree);
  nodeCount_ = static_cast<int>(count);
  for (int i = 0; i < nodeCount_; ++i) {
    std::uint32_t value = 0;
    if (!bits_.get(static_cast<int>(width), value)) return fail(DistilledFault::InputEnded);
    nodes_[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(value);
  }
  buildTable();
  treeRead_ = true;
  return true;
}

// Each pattern of TableBits bits walked from the root: where it ends within
// them, or the pair it reaches after all of them.
void DistilledDecoder::buildTable() {
  const int n = nodeCount_;
  for (unsigned pattern = 0; pattern < table_.size(); ++pattern) {
    TableEntry entry;
    int pair = n - 2;
    int depth = 0;
    for (;;) {
      const int value = nodes_[static_cast<std::size_t>(pair + ((pattern >> depth) & 1))];
      ++depth;
      if (value >= n) {
        entry = {static_cast<std::uint16_t>(value - n), static_cast<std::uint8_t>(depth), Step::Leaf};
        break;
      }
      if (value + 1 >= n) {
        entry = {0, static_cast<std::uint8_t>(depth), Step::Bad};
        break;
      }
      pair = value;
      if (depth == TableBits) {
        entry = {static_cast<std::uint16_t>(pair), static_cast<std::uint8_t>(depth), Step::Pair};
        break;
      }
    }
    table_[pattern] = entry;
  }
}

inline int DistilledDecoder::symbol(LsbBitReader& bits) {
  bits.need(TableBits);
  const TableEntry entry = table_[bits.peek(TableBits)];
  if (entry.length > bits.count()) {
    fail(DistilledFault::InputEnded);
    return -1;
  }
  bits.drop(entry.length);
  if (entry.step == Step::Leaf) return entry.value;
  if (entry.step == Step::Bad) {
    fail(DistilledFault::BadNode);
    return -1;
  }
  const int n = nodeCount_;
  int pair = entry.value;
  // A tree of n values is at most n / 2 deep: a longer walk loops.
  for (int depth = TableBits; depth <= n; ++depth) {
    std::uint32_t bit = 0;
    if (!bits.get(1, bit)) {
      fail(DistilledFault::InputEnded);
      return -1;
    }
    const int value = nodes_[static_cast<std::size_t>(pair) + bit];
    if (value >= n) return value - n;
    if (value + 1 >= n) break;
    pair = value;
  }
  fail(DistilledFault::BadNode);
  return -1;
}

bool DistilledDecoder::step(LsbBitReader& bits, unsigned char* const out, unsigned char*& at, unsigned char* const end) {
  const int value = symbol(bits);
  if (value < 0) return false;
  if (value < EndSymbol) {
    *at++ = static_cast<unsigned char>(value);
    return true;
  }
  if (value == EndSymbol) {
    finished_ = true;
    return false;
  }
  // The top part's code and the low bits after it, taken as one.
  bits.need(DistilledTopBits + DistilledMostLowBits);
  const DistilledTopEntry top = DistilledTopTable[bits.peek(DistilledTopBits)];
  const int lowBits = distilledLowBits(window_.position() + static_cast<std::uint64_t>(at - out));
  const int length = top.length + lowBits;
  if (top.length == 0 || length > bits.count()) return fail(DistilledFault::InputEnded);
  const std::uint32_t low = bits.peek(length) >> top.length;
  bits.drop(length);
  window_.match(out, at, end, static_cast<std::uint32_t>(value - LengthBias), (std::uint32_t{top.top} << lowBits) + low + 1);
  return true;
}

std::size_t DistilledDecoder::read(unsigned char* out, std::size_t room) {
  if (finished_) return 0;
  if (!treeRead_ && !readTree()) return 0;
  if (room > left_) room = static_cast<std::size_t>(left_);
  unsigned char* at = out;
  unsigned char* const end = out + room;
  // The reader in a local for the loop: the bytes stored into the output
  // could otherwise be taken to change it, and cost a reload each.
  LsbBitReader bits = bits_;
  // A match waits only when the last area filled: each new one is copied
  // as far as the area goes at once.
  if (window_.matching()) window_.copy(out, at, end);
  const std::uint64_t lowBitsSettle = DistilledLowBitsFrom[DistilledMostLowBits];
  while (at != end) {
    if (window_.position() + static_cast<std::uint64_t>(at - out) >= lowBitsSettle) {
      if (!fastBuilt_) buildFastTable();
      commonTokens(bits, out, at, end);
      if (at == end) break;
    }
    if (!step(bits, out, at, end)) break;
  }
  bits_ = bits;
  window_.keep(out, at);
  const std::size_t count = static_cast<std::size_t>(at - out);
  left_ -= count;
  if (left_ == 0) finished_ = true;
  return count;
}

}  // namespace codecs
