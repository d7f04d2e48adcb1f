// CrLzhTree: the adaptive Huffman tree of CrLZH files (76 FD), kept by the
// decoder and the test encoder alike. 315 symbols (bytes, the end, match
// lengths 3 to 60) as leaves of 629 nodes sorted by frequency, lowest
// first; each coded symbol counts one up and moves its nodes into order,
// and the tree is rebuilt with halved counts when the root reaches 32,768.
//
// For the decoder the tree also keeps a table of its top: for every
// pattern of the next TopBits bits, the node they lead to from the root
// and the nodes passed on the way. The top changes far less often than
// the tree does: a swap of two nodes there remakes only the patterns that
// pass through them, and a rebuild makes the whole table again when it is
// next looked at.
#pragma once

#include <array>
#include <cstdint>

namespace codecs {

class CrLzhTree {
 public:
  static constexpr int Symbols = 315;
  static constexpr int Nodes = 2 * Symbols - 1;   // 629
  static constexpr int Root = Nodes - 1;
  static constexpr int RebuildAt = 0x8000;
  static constexpr int TopBits = 6;

  // The nodes a code passes through, from the root down to the node that
  // holds the leaf: the nodes that count one more for it. A walk visits
  // each node once at most, so it fits.
  struct Path {
    std::array<std::uint16_t, Nodes + TopBits> node{};
    int length = 0;
  };

  // Where up to TopBits bits lead from the root: the child value reached
  // (a leaf value when the code ends within them), the bits taken, and the
  // nodes passed, below the root.
  struct TopStep {
    std::uint16_t value = 0;
    std::uint8_t taken = 0;
    std::array<std::uint16_t, TopBits> node{};
  };

  void reset();
  // The node's first child (its children are it and the next), or Nodes +
  // the symbol of a leaf.
  int child(int node) const { return child_[node]; }
  // The node above a node, or above a leaf value (Nodes + symbol); the
  // root's is 0.
  int parent(int value) const { return parent_[value]; }
  int frequency(int node) const { return frequency_[node]; }

  // Counts the symbol and restores the order, walking up from its leaf.
  void update(int symbol);
  // The same for a symbol whose path the decoder has just walked: the
  // counts go up along the path without waiting for each parent link,
  // until a node has to change places.
  void updateAlong(const Path& path, int symbol);

  // The step for the next TopBits bits (the first bit read is the highest).
  const TopStep& top(std::uint32_t bits) {
    if (topStale_) makeTop();
    return top_[bits];
  }

 private:
  void rebuild();
  void swapWithLast(int node, int last);
  void updateFrom(int node);
  bool inTop(int node) const { return topUses_[node] == topGeneration_; }
  void dropTop();
  void makeTop();
  void makeTopBelow(int first, int depth, unsigned pattern, TopStep& step);
  void forgetTopBelow(int node);
  void remakeTopAt(int node);

  std::array<std::uint16_t, Nodes + 1> frequency_{};   // the last one stays 0xFFFF, a guard
  std::array<std::uint16_t, Nodes> child_{};
  std::array<std::uint16_t, Nodes + Symbols> parent_{};

  std::array<TopStep, 1u << TopBits> top_{};
  // The nodes whose child values the table was made from carry its
  // generation, with how many bits lead to them and what those bits are.
  std::array<std::uint16_t, Nodes> topUses_{};
  std::array<std::uint8_t, Nodes> topDepth_{};
  std::array<std::uint8_t, Nodes> topPrefix_{};
  std::uint16_t topGeneration_ = 0;
  bool topStale_ = true;
};

// Updating runs once per symbol, so it is defined here, where the decoder's
// loop can take it in.

// Node and last change places (last being the highest node still below
// node's new count), and their children are pointed back at them.
// When either is in the table, the nodes below them leave it first and
// their patterns are made again after.
inline void CrLzhTree::swapWithLast(int node, int last) {
  const bool nodeInTop = inTop(node);
  const bool lastInTop = inTop(last);
  if (nodeInTop) forgetTopBelow(node);
  if (lastInTop) forgetTopBelow(last);
  const std::uint16_t moved = frequency_[node];
  frequency_[node] = frequency_[last];
  frequency_[last] = moved;
  const int low = child_[node];
  const int high = child_[last];
  child_[node] = static_cast<std::uint16_t>(high);
  child_[last] = static_cast<std::uint16_t>(low);
  parent_[low] = static_cast<std::uint16_t>(last);
  if (low < Nodes) parent_[low + 1] = static_cast<std::uint16_t>(last);
  parent_[high] = static_cast<std::uint16_t>(node);
  if (high < Nodes) parent_[high + 1] = static_cast<std::uint16_t>(node);
  if (nodeInTop) remakeTopAt(node);
  if (lastInTop) remakeTopAt(last);
}

// The walk up from node to the root, each node counted and, when its
// count passes the next node's, swapped with the last node of lower
// count; its parent is then the parent of that place.
inline void CrLzhTree::updateFrom(int node) {
  do {
    const unsigned count = ++frequency_[node];
    if (count > frequency_[node + 1]) {
      int last = node + 1;
      // The guard above the root stops the scan.
      while (count > frequency_[last + 1]) ++last;
      swapWithLast(node, last);
      node = last;
    }
    node = parent_[node];
  } while (node != 0);
}

inline void CrLzhTree::update(int symbol) {
  if (frequency_[Root] == RebuildAt) rebuild();
  updateFrom(parent_[Nodes + symbol]);
}

// Until the first swap the nodes above are those of the path, so their
// counts need no parent link; from a swap on, the walk follows the links.
// A rebuild first moves every node, so then the path says nothing.
inline void CrLzhTree::updateAlong(const Path& path, int symbol) {
  if (frequency_[Root] == RebuildAt) {
    rebuild();
    updateFrom(parent_[Nodes + symbol]);
    return;
  }
  // The root, first on the path, never moves (the guard above it is
  // higher than any count): it is counted after the walk.
  std::uint16_t* const frequency = frequency_.data();
  const std::uint16_t* const first = path.node.data() + 1;
  for (const std::uint16_t* at = path.node.data() + path.length; at != first;) {
    const std::size_t node = *--at;
    const unsigned count = ++frequency[node];
    if (count > frequency[node + 1]) {
      std::size_t last = node + 1;
      while (count > frequency[last + 1]) ++last;
      swapWithLast(static_cast<int>(node), static_cast<int>(last));
      const int above = parent_[last];
      if (above != 0) updateFrom(above);
      return;
    }
  }
  ++frequency[Root];
}

}  // namespace codecs
