// AdaptiveHuffman: the adaptive Huffman tree of LZH -lh1- members, 314
// symbols (256 bytes and match lengths 3 to 60), kept sorted by frequency
// and updated after every symbol; the decoder and the encoder keep the
// same tree in step.
#pragma once

#include <array>
#include <cstdint>

namespace codecs {

class AdaptiveHuffman {
 public:
  static constexpr int Symbols = 314;
  static constexpr int Nodes = 2 * Symbols - 1;  // 627; a child value of Nodes + s is leaf s
  static constexpr int Root = Nodes - 1;

  // The tree every member starts with.
  void start();
  // Counts one more use of symbol, rebuilding first when the root's count
  // has reached the limit.
  void update(int symbol);

  // An inner node's first child (its children are c and c + 1), or
  // Nodes + symbol for a leaf.
  int child(int node) const { return child_[static_cast<std::size_t>(node)]; }
  // The parent of a node, or for Nodes + symbol the node holding that leaf.
  int parent(int index) const { return parent_[static_cast<std::size_t>(index)]; }

 private:
  void rebuild();

  std::array<std::uint16_t, Nodes + 1> freq_{};  // freq_[Nodes] is a sentinel above every count
  std::array<std::uint16_t, Nodes> child_{};
  std::array<std::uint16_t, Nodes + Symbols> parent_{};
};

}  // namespace codecs
