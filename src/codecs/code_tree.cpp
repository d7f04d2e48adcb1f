// The counting pass and the code of the squeeze encoder: a Huffman code
// over the 257 symbols, kept to 16 bits per code by scaling the counts.
#include <algorithm>
#include <bit>
#include <cstring>

#include "codecs/run_scan.h"
#include "codecs/sq_encoder.h"

namespace codecs {

namespace {

inline std::uint16_t wrap16(unsigned value) { return static_cast<std::uint16_t>(value); }

// The counting pass over the pieces of the source: the bytes of plain
// stretches go into a byte table (four of them, so that neighbouring equal
// bytes do not wait on each other's stores), the symbols of runs are
// counted as the groups are cut. The counts are added into the leaf
// weights, stopping at the cap, before the 32-bit byte counts could
// overflow and at the end: adding a count in one step stops at the cap
// just where adding 1 at a time would. The checksum of the bytes comes from
// the same tables, byte value times count, sparing the scan a sum of its
// own over every byte.
struct SymbolCounter {
  explicit SymbolCounter(std::array<TreeNode, TreeNodes>& tree) : codeTree(tree) {}
  std::array<TreeNode, TreeNodes>& codeTree;
  static constexpr bool WithMarkers = false;
  static constexpr runscan::ByteSum Sum = runscan::ByteSum::BySink;
  static constexpr std::uint32_t FoldEvery = 1u << 30;
  static constexpr unsigned LongestRun = 255;

  std::uint32_t bytes[4][256] = {};
  std::uint64_t symbols[256] = {};
  std::uint32_t sinceFold = 0;   // plain bytes counted since the last fold
  // The sum of the bytes of runs and of the plain bytes folded so far; the
  // 16-bit checksum keeps only its low bits, which wrapping leaves right.
  std::uint32_t byteSum = 0;

  // The sum of every byte handed in so far.
  std::uint32_t sum() const {
    std::uint32_t total = byteSum;
    for (std::uint32_t s = 0; s < 256; ++s) total += s * (bytes[0][s] + bytes[1][s] + bytes[2][s] + bytes[3][s]);
    return total;
  }

  // The eight bytes of a word, lowest first, spread over the four tables.
  void countWord(std::uint64_t w) {
    ++bytes[0][w & 0xFF];
    ++bytes[1][(w >> 8) & 0xFF];
    ++bytes[2][(w >> 16) & 0xFF];
    ++bytes[3][(w >> 24) & 0xFF];
    ++bytes[0][(w >> 32) & 0xFF];
    ++bytes[1][(w >> 40) & 0xFF];
    ++bytes[2][(w >> 48) & 0xFF];
    ++bytes[3][w >> 56];
  }

  bool plain(const unsigned char* at, std::uint32_t n) {
    if (n > FoldEvery - sinceFold) fold();
    sinceFold += n;
    for (; n >= 8; n -= 8, at += 8) countWord(runscan::load64(at));
    for (; n > 0; --n) ++bytes[0][*at++];
    return true;
  }

  // plain over the bytes from i to the first start of a group (three equal
  // bytes) before limit, found with the sixteen-byte test of findGroupStart
  // in the counting loop itself: the stores into the tables bound the loop,
  // and the test fits beside them, sparing a scan of its own over the bytes.
  std::uint32_t plainToGroup(const unsigned char* data, std::uint32_t i, std::uint32_t limit) {
    const std::uint32_t from = i;
    if (limit - i > FoldEvery - sinceFold) fold();
    while (i + 16 <= limit) {
      const std::uint32_t at = runscan::groupStart16<false>(data + i);
      if (at != 16) {
        limit = i + at;
        break;
      }
      countWord(runscan::load64(data + i));
      countWord(runscan::load64(data + i + 8));
      i += 16;
    }
    for (; i < limit; ++i) {
      if (data[i] == data[i + 1] && data[i] == data[i + 2]) break;
      ++bytes[0][data[i]];
    }
    sinceFold += i - from;
    return i;
  }

  bool run(unsigned byte, std::uint64_t n) {
    byteSum += static_cast<std::uint32_t>(byte * n);
    if (byte == RepeatMarker) {
      // Each 0x90 is a group of its own: 0x90 0x00.
      symbols[RepeatMarker] += n;
      symbols[0] += n;
      return true;
    }
    // Groups of 255, then the rest: b, b b, or b 0x90 k.
    const std::uint64_t longest = n / LongestRun;
    symbols[byte] += longest;
    symbols[RepeatMarker] += longest;
    symbols[LongestRun] += longest;
    const unsigned rest = static_cast<unsigned>(n % LongestRun);
    if (rest <= 2) {
      symbols[byte] += rest;
    } else {
      ++symbols[byte];
      ++symbols[RepeatMarker];
      ++symbols[rest];
    }
    return true;
  }

  void fold() {
    byteSum = sum();
    std::uint64_t markers = std::uint64_t{bytes[0][RepeatMarker]} + bytes[1][RepeatMarker] + bytes[2][RepeatMarker] +
                            bytes[3][RepeatMarker];
    for (unsigned s = 0; s < 256; ++s) {
      std::uint64_t n = std::uint64_t{bytes[0][s]} + bytes[1][s] + bytes[2][s] + bytes[3][s] + symbols[s];
      // A 0x90 of a plain stretch is a group of its own: its 0x00 follows.
      if (s == 0) n += markers;
      std::uint64_t total = codeTree[s].weight + n;
      codeTree[s].weight = static_cast<std::uint16_t>(total < WeightCap ? total : WeightCap);
    }
    std::memset(bytes, 0, sizeof bytes);
    std::memset(symbols, 0, sizeof symbols);
    sinceFold = 0;
  }
};

}  // namespace

void CodeTree::count(RunEncoder& runs) {
  if (!runs.atStart()) {
    for (int symbol = runs.next(); symbol >= 0; symbol = runs.next()) {
      if (nodes[symbol].weight < WeightCap) ++nodes[symbol].weight;
    }
    return;
  }
  SymbolCounter counter(nodes);
  runscan::scanSource(runs, counter);
  counter.fold();
}

unsigned CodeTree::scaleWeights(unsigned ceiling) {
  std::uint16_t divisor = 1;
  bool raised = true;
  while (raised) {
    // Count how often the running sum passes the ceiling. With the ceiling
    // 65,535 these are the carries out of the 16-bit sum.
    std::uint16_t overflow = 0;
    std::uint16_t sum = 0;
    for (int s = 0; s < SymbolCount; ++s) {
      if (nodes[s].weight > wrap16(ceiling - sum)) overflow = wrap16(overflow + 1);
      sum = wrap16(sum + nodes[s].weight);
    }
    divisor = wrap16(overflow + 1);
    // A weight below the divisor would vanish in the division; raise it so
    // that every symbol that occurs keeps a code. The sum changes, so count
    // again.
    raised = false;
    for (int s = 0; s < SymbolCount; ++s) {
      if (nodes[s].weight > 0 && nodes[s].weight < divisor) {
        nodes[s].weight = divisor;
        raised = true;
      }
    }
  }
  if (divisor > 1) {
    for (int s = 0; s < SymbolCount; ++s) nodes[s].weight = wrap16(nodes[s].weight / divisor);
  }
  return divisor;
}

bool CodeTree::ordersAfter(int a, int b) const {
  const TreeNode& x = nodes[a];
  const TreeNode& y = nodes[b];
  return x.weight > y.weight || (x.weight == y.weight && x.depth > y.depth);
}

void CodeTree::siftDown(std::int16_t* list, int top, int bottom) const {
  for (;;) {
    int k = 2 * top + 1;
    if (k > bottom) return;
    if (k < bottom && ordersAfter(list[k], list[k + 1])) ++k;
    if (!ordersAfter(list[top], list[k])) return;
    std::swap(list[top], list[k]);
    top = k;
  }
}

void CodeTree::heapify(std::int16_t* list, int n) const {
  for (int i = (n - 2) / 2; i >= 0; --i) siftDown(list, i, n - 1);
}

void CodeTree::build(std::int16_t* list, int n) {
  int next = FirstMergedNode;
  while (n > 1) {
    // The lighter of the two nodes taken is always the left child.
    int a = list[0];
    --n;
    list[0] = list[n];
    siftDown(list, 0, n - 1);
    int b = list[0];
    TreeNode& merged = nodes[next];
    merged.left = static_cast<std::int16_t>(a);
    merged.right = static_cast<std::int16_t>(b);
    merged.weight = wrap16(nodes[a].weight + nodes[b].weight);
    merged.depth = wrap16(1 + std::max(nodes[a].depth, nodes[b].depth));
    list[0] = static_cast<std::int16_t>(next);
    ++next;
    siftDown(list, 0, n - 1);
  }
  root = list[0];
}

bool CodeTree::assignCodes(int depth, int node) {
  const TreeNode& here = nodes[node];
  if (here.left == NoChild && here.right == NoChild) {
    length[node] = static_cast<std::uint8_t>(depth);
    bits[node] = depth >= 16 ? walkCode_ : wrap16(walkCode_ & ((1u << depth) - 1));
    return depth <= MaxCodeLength;
  }
  // A bit at depth 16 or more does not exist in the 16-bit code; such a
  // walk fails at the leaf below.
  const unsigned bit = depth < 16 ? 1u << depth : 0u;
  if (here.left != NoChild) {
    walkCode_ = wrap16(walkCode_ & ~bit);
    if (!assignCodes(depth + 1, here.left)) return false;
  }
  if (here.right != NoChild) {
    walkCode_ = wrap16(walkCode_ | bit);
    if (!assignCodes(depth + 1, here.right)) return false;
  }
  return true;
}

unsigned CodeTree::makeCode() {
  unsigned ceiling = WeightCap;
  unsigned divisor = 1;
  do {
    divisor = scaleWeights(ceiling);
    ceiling /= 2;
    int n = 0;
    for (int s = 0; s < SymbolCount; ++s) {
      if (nodes[s].weight == 0) continue;
      nodes[s].depth = 0;
      heapList_[n++] = static_cast<std::int16_t>(s);
    }
    heapify(heapList_.data(), n);
    build(heapList_.data(), n);
    length.fill(0);
  } while (!assignCodes(0, root));
  return divisor;
}

void SqEncoder::count() {
  tree.reset();
  tree.count(runs);
  ++tree.nodes[EndSymbol].weight;
}

std::int32_t SqEncoder::buildCode() {
  const unsigned divisor = tree.makeCode();
  resetPacker();
  std::int32_t bits = 160;
  for (int s = 0; s < SymbolCount; ++s) {
    if (tree.nodes[s].weight == 0) continue;
    bits += static_cast<std::int32_t>(tree.nodes[s].weight * divisor * tree.length[s] + 32);
  }
  return bits / 8;
}

}  // namespace codecs
