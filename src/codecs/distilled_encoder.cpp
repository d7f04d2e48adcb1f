/*
 * Turns bytes into one member that DistilledDecoder can read. The data is first cut into tokens,
 * whose symbol counts then shape the Huffman tree. The tree goes out ahead of the tokens, since
 * the decoder reads it before anything else. Each token carries the position it starts at, because
 * the split of a distance into top part and low bits depends on the bytes produced so far, and
 * both sides must derive the same split.
 */
#include "codecs/distilled_encoder.h"

#include <algorithm>
#include <cstdint>

#include "codecs/bit_writer.h"
#include "codecs/distilled.h"
#include "codecs/distilled_codes.h"
#include "codecs/lz_matcher.h"

namespace codecs {

namespace {

// Symbols up to 313 keep the tree within its 628 values.
constexpr int MaxMatch = 59;
// 254 + 59 + 1 = 314 symbols, so at most 313 inner nodes and 626 stored values.
constexpr int Symbols = DistilledDecoder::LengthBias + MaxMatch + 1;

struct Token {
  int symbol;
  std::uint32_t distance;   // matches only
  std::uint64_t position;   // the bytes produced before it
};

std::vector<Token> findTokens(std::span<const unsigned char> data) {
  LzMatcher matcher(data);
  std::vector<Token> tokens;
  std::size_t at = 0;
  while (at < data.size()) {
    // The distance limit keeps the top part below 64, the size of the fixed code: 64 at the start,
    // 128 from byte 4, 8192 from byte 4036.
    const LzMatcher::Match match = matcher.longest(at, std::size_t{64} << distilledLowBits(at), MaxMatch);
    if (match.length != 0)
      tokens.push_back({static_cast<int>(match.length) + DistilledDecoder::LengthBias,
                        static_cast<std::uint32_t>(match.distance), at});
    else
      tokens.push_back({data[at], 0, at});
    // Every byte a match covers is inserted too, so later matches can start inside it. This loop
    // is also what advances at.
    for (const std::size_t end = at + (match.length != 0 ? match.length : 1); at < end; ++at) matcher.insert(at);
  }
  // The end symbol is always present, so only empty data leaves a single used symbol for buildTree
  // to pad.
  tokens.push_back({DistilledDecoder::EndSymbol, 0, data.size()});
  return tokens;
}

// The tree as stored: internal nodes numbered breadth first from the root,
// node j owning the pair that starts at n - 2 - 2j.
struct Tree {
  std::vector<std::uint16_t> values;
  int width = 1;
  std::vector<std::vector<std::uint8_t>> paths;   // per symbol, the bits from the root
};

Tree buildTree(const std::vector<Token>& tokens) {
  std::vector<std::uint64_t> counts(Symbols, 0);
  for (const Token& token : tokens) ++counts[static_cast<std::size_t>(token.symbol)];
  // A tree needs two leaves.
  if (std::count_if(counts.begin(), counts.end(), [](std::uint64_t c) { return c != 0; }) < 2)
    ++counts[counts[0] == 0 ? 0 : 1];

  struct Node {
    std::uint64_t weight;
    int symbol;   // -1 for an inner node
    int left, right;
  };
  std::vector<Node> nodes;
  std::vector<int> open;
  for (int s = 0; s < Symbols; ++s)
    if (counts[static_cast<std::size_t>(s)] != 0) {
      open.push_back(static_cast<int>(nodes.size()));
      nodes.push_back({counts[static_cast<std::size_t>(s)], s, -1, -1});
    }
  while (open.size() > 1) {
    // Sorted heaviest first, so the two rarest nodes come off the back.
    std::sort(open.begin(), open.end(), [&](int a, int b) { return nodes[a].weight > nodes[b].weight; });
    const int a = open.back();
    open.pop_back();
    const int b = open.back();
    open.pop_back();
    open.push_back(static_cast<int>(nodes.size()));
    nodes.push_back({nodes[a].weight + nodes[b].weight, -1, a, b});
  }

  Tree tree;
  tree.paths.assign(Symbols, {});
  std::vector<int> inner{open[0]};
  std::vector<std::vector<std::uint8_t>> innerPaths{{}};
  // inner grows while it is walked, which gives the breadth first order; indices stay valid when
  // the vectors reallocate.
  for (std::size_t j = 0; j < inner.size(); ++j)
    for (int side = 0; side < 2; ++side) {
      const int child = side == 0 ? nodes[inner[j]].left : nodes[inner[j]].right;
      std::vector<std::uint8_t> path = innerPaths[j];
      path.push_back(static_cast<std::uint8_t>(side));
      if (nodes[child].symbol >= 0) {
        tree.paths[static_cast<std::size_t>(nodes[child].symbol)] = path;
      } else {
        inner.push_back(child);
        innerPaths.push_back(path);
      }
    }
  const int n = static_cast<int>(inner.size()) * 2;
  tree.values.assign(static_cast<std::size_t>(n), 0);
  std::vector<int> pairOf(nodes.size(), 0);
  // With three inner nodes n is 6 and the pairs start at 4, 2 and 0. The root must own the last
  // pair, where the decoder begins.
  for (std::size_t j = 0; j < inner.size(); ++j) pairOf[inner[j]] = n - 2 - 2 * static_cast<int>(j);
  int largest = 0;
  for (std::size_t j = 0; j < inner.size(); ++j)
    for (int side = 0; side < 2; ++side) {
      const int child = side == 0 ? nodes[inner[j]].left : nodes[inner[j]].right;
      // Values from n up mean a leaf to the decoder, smaller ones the start of another pair.
      const int value = nodes[child].symbol >= 0 ? n + nodes[child].symbol : pairOf[child];
      tree.values[static_cast<std::size_t>(pairOf[inner[j]] + side)] = static_cast<std::uint16_t>(value);
      largest = std::max(largest, value);
    }
  while ((1 << tree.width) <= largest) ++tree.width;
  return tree;
}

}  // namespace

std::vector<unsigned char> distilBytes(std::span<const unsigned char> data) {
  const std::vector<Token> tokens = findTokens(data);
  const Tree tree = buildTree(tokens);
  std::vector<unsigned char> out;
  LsbBitWriter bits(out);
  bits.put(static_cast<std::uint32_t>(tree.values.size()), 16);
  bits.put(static_cast<std::uint32_t>(tree.width), 8);
  for (const std::uint16_t value : tree.values) bits.put(value, tree.width);
  for (const Token& token : tokens) {
    for (const std::uint8_t bit : tree.paths[static_cast<std::size_t>(token.symbol)]) bits.put(bit, 1);
    if (token.symbol <= DistilledDecoder::EndSymbol) continue;
    // At position 100 there are 2 low bits: distance 70 gives offset 69, top part 17 and low bits
    // 1, which the decoder rebuilds as 17 * 4 + 1 + 1.
    const int lowBits = distilledLowBits(token.position);
    const std::uint32_t offset = token.distance - 1;
    const DistilledTopCode top = DistilledTopCodes[offset >> lowBits];
    bits.put(top.value, top.length);
    bits.put(offset & ((1u << lowBits) - 1), lowBits);
  }
  return out;
}

}  // namespace codecs
