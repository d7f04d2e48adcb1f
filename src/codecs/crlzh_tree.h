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
//
// The decoder counts the nodes as it walks down rather than on a second
// walk up. Counting down gives the same counts as counting up for as long
// as no node passes the one after it, and when one does (a swap, about one
// symbol in fifty in text) the counts go back and the symbol is counted
// the plain way. A node's next is never its parent (a parent counts more
// than either child), so counting the parent first changes no test.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace codecs {

class CrLzhTree {
 public:
  static constexpr int Symbols = 315;
  static constexpr int Nodes = 2 * Symbols - 1;   // 629
  static constexpr int Root = Nodes - 1;
  static constexpr int RebuildAt = 0x8000;
  static constexpr int TopBits = 7;

  // Where up to TopBits bits lead from the root: the child value reached
  // (a leaf value when the code ends within them), the bits taken, and the
  // nodes passed, below the root. The places past the bits taken name
  // spare counters, one for each place, so that a step is always counted
  // as TopBits nodes, with no test of its length.
  struct TopStep {
    std::uint16_t value = 0;
    std::uint8_t taken = 0;
    std::array<std::uint32_t, TopBits> node{};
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

  // The same in three parts, for a decoder walking down from the root:
  // the nodes of a step and then each node passed below it are counted,
  // each answering nonzero when the node now counts more than its next;
  // when the walk reaches the symbol, countedDown takes those answers
  // together and finishes (or, for a swap or a rebuild, redoes) the count.
  unsigned countStep(const TopStep& step);
  unsigned countNode(std::size_t node) {
    const unsigned count = ++frequency_[node];
    return count > frequency_[node + 1];
  }
  void countedDown(int symbol, unsigned outOfOrder);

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

  // The spare counter of a step's place past the bits it takes is at
  // FirstSpare + 2 * place; each has a guard of its own above it, so it
  // never seems out of order.
  static constexpr int FirstSpare = Nodes + 1;
  void storeTop(TopStep& step, int taken, unsigned prefix);

  // The one after the root stays 0xFFFF, a guard; the spare counters
  // and their guards follow.
  std::array<std::uint16_t, FirstSpare + 2 * TopBits> frequency_{};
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

// All TopBits places at once, with no test of the step's length. The
// places are 32-bit values, so the 16-bit counts stored between them
// cannot be taken to change them and they are not loaded again.
inline unsigned CrLzhTree::countStep(const TopStep& step) {
  unsigned outOfOrder = 0;
  for (const std::uint32_t at : step.node) outOfOrder |= countNode(at);
  return outOfOrder;
}

// The root, never counted on the way down, is counted here; its count
// also says whether the tree is due to be rebuilt before this symbol, as
// the plain update does. When the symbol must be counted the plain way,
// the counts of the walk go back first, up the parent links, which are
// still those of the nodes walked.
inline void CrLzhTree::countedDown(int symbol, unsigned outOfOrder) {
  if ((outOfOrder | (frequency_[Root] == RebuildAt)) == 0) {
    ++frequency_[Root];
    return;
  }
  for (int node = parent_[Nodes + symbol]; node != Root; node = parent_[node]) --frequency_[node];
  update(symbol);
}

}  // namespace codecs
