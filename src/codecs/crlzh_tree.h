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

}  // namespace codecs
