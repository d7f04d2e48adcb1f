// CrLzhTree: the adaptive Huffman tree of CrLZH files (76 FD), kept by the
// decoder and the test encoder alike. 315 symbols (bytes, the end, match
// lengths 3 to 60) as leaves of 629 nodes sorted by frequency, lowest
// first; each coded symbol counts one up and moves its nodes into order,
// and the tree is rebuilt with halved counts when the root reaches 32,768.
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

  void reset();
  // The node's first child (its children are it and the next), or Nodes +
  // the symbol of a leaf.
  int child(int node) const { return child_[node]; }
  // The node above a node, or above a leaf value (Nodes + symbol); the
  // root's is 0.
  int parent(int value) const { return parent_[value]; }
  // Counts the symbol and restores the order.
  void update(int symbol);

 private:
  void rebuild();
  void swapWithLast(int node, int last);

  std::array<std::uint16_t, Nodes + 1> frequency_{};   // the last one stays 0xFFFF, a guard
  std::array<std::uint16_t, Nodes> child_{};
  std::array<std::uint16_t, Nodes + Symbols> parent_{};
};

// Updating runs once per symbol, so it is defined here, where the decoder's
// loop can take it in.

// Node and last change places (last being the highest node still below
// node's new count), and their children are pointed back at them.
inline void CrLzhTree::swapWithLast(int node, int last) {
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
}

inline void CrLzhTree::update(int symbol) {
  if (frequency_[Root] == RebuildAt) rebuild();
  int node = parent_[Nodes + symbol];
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

}  // namespace codecs
