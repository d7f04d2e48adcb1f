// Keeping the CrLZH tree in order.
#include "codecs/crlzh_tree.h"

namespace codecs {

void CrLzhTree::reset() {
  for (int s = 0; s < Symbols; ++s) {
    frequency_[s] = 1;
    child_[s] = static_cast<std::uint16_t>(Nodes + s);
    parent_[Nodes + s] = static_cast<std::uint16_t>(s);
  }
  for (int i = 0, j = Symbols; j < Nodes; i += 2, ++j) {
    frequency_[j] = static_cast<std::uint16_t>(frequency_[i] + frequency_[i + 1]);
    child_[j] = static_cast<std::uint16_t>(i);
    parent_[i] = parent_[i + 1] = static_cast<std::uint16_t>(j);
  }
  frequency_[Nodes] = 0xFFFF;
  for (int place = 0; place < TopBits; ++place) {
    frequency_[FirstSpare + 2 * place] = 0;
    frequency_[FirstSpare + 2 * place + 1] = 0xFFFF;
  }
  parent_[Root] = 0;
  topUses_.fill(0);
  topGeneration_ = 0;
  dropTop();
}

// Every node leaves the table, which is made again when next looked at.
void CrLzhTree::dropTop() {
  if (++topGeneration_ == 0) {
    topUses_.fill(0);
    topGeneration_ = 1;
  }
  topStale_ = true;
}

// The leaves keep their order with their counts halved, and each inner
// node joins the next two nodes and goes in above every node of a count
// no higher. The sums come in rising order and each goes in above the
// two it joins, so the nodes are laid out from the bottom up as two
// queues merged, the leaves' and the inner nodes', a leaf first on equal
// counts; every inner node is made as soon as its two are laid, before
// its place can come.
void CrLzhTree::rebuild() {
  dropTop();
  std::array<std::uint16_t, Symbols> leafCount;
  std::array<std::uint16_t, Symbols> leafValue;
  int leaves = 0;
  for (int i = 0; i < Nodes; ++i)
    if (child_[i] >= Nodes) {
      leafCount[static_cast<std::size_t>(leaves)] = static_cast<std::uint16_t>((frequency_[i] + 1) / 2);
      leafValue[static_cast<std::size_t>(leaves)] = child_[i];
      ++leaves;
    }
  std::array<std::uint16_t, Nodes - Symbols> innerCount;
  int leaf = 0;
  int made = 0;   // inner nodes made
  int laid = 0;   // inner nodes laid out
  for (int place = 0; place < Nodes; ++place) {
    while (made < Nodes - Symbols && 2 * made + 1 < place) {
      innerCount[static_cast<std::size_t>(made)] =
          static_cast<std::uint16_t>(frequency_[2 * made] + frequency_[2 * made + 1]);
      ++made;
    }
    if (leaf < Symbols && (laid == made || leafCount[static_cast<std::size_t>(leaf)] <= innerCount[static_cast<std::size_t>(laid)])) {
      frequency_[place] = leafCount[static_cast<std::size_t>(leaf)];
      child_[place] = leafValue[static_cast<std::size_t>(leaf)];
      ++leaf;
    } else {
      frequency_[place] = innerCount[static_cast<std::size_t>(laid)];
      child_[place] = static_cast<std::uint16_t>(2 * laid);
      ++laid;
    }
  }
  for (int i = 0; i < Nodes; ++i) {
    const int value = child_[i];
    parent_[value] = static_cast<std::uint16_t>(i);
    if (value < Nodes) parent_[value + 1] = static_cast<std::uint16_t>(i);
  }
}


// The table from the root down, each pattern's step filled once for the
// whole range of patterns that share its bits.
void CrLzhTree::makeTop() {
  topUses_[Root] = topGeneration_;
  topDepth_[Root] = 0;
  TopStep step;
  makeTopBelow(child_[Root], 0, 0, step);
  topStale_ = false;
}

// The patterns below the pair at first, reached by depth bits (pattern).
void CrLzhTree::makeTopBelow(int first, int depth, unsigned pattern, TopStep& step) {
  for (int bit = 0; bit < 2; ++bit) {
    const int node = first + bit;
    const unsigned prefix = (pattern << 1) | static_cast<unsigned>(bit);
    topUses_[node] = topGeneration_;
    topDepth_[node] = static_cast<std::uint8_t>(depth + 1);
    topPrefix_[node] = static_cast<std::uint8_t>(prefix);
    step.node[static_cast<std::size_t>(depth)] = static_cast<std::uint32_t>(node);
    const int value = child_[node];
    if (value < Nodes && depth + 1 < TopBits) {
      makeTopBelow(value, depth + 1, prefix, step);
      continue;
    }
    step.value = static_cast<std::uint16_t>(value);
    storeTop(step, depth + 1, prefix);
  }
}

// The step for every pattern that starts with the taken bits of prefix,
// its places past them given their spare counters.
void CrLzhTree::storeTop(TopStep& step, int taken, unsigned prefix) {
  step.taken = static_cast<std::uint8_t>(taken);
  for (int place = taken; place < TopBits; ++place)
    step.node[static_cast<std::size_t>(place)] = static_cast<std::uint32_t>(FirstSpare + 2 * place);
  const int rest = TopBits - taken;
  const unsigned from = prefix << rest;
  for (unsigned k = 0; k < (1u << rest); ++k) top_[from + k] = step;
}

// The nodes the table reaches below node leave it (before node takes
// other children).
void CrLzhTree::forgetTopBelow(int node) {
  const int value = child_[node];
  if (value >= Nodes || topDepth_[node] >= TopBits) return;
  for (int bit = 0; bit < 2; ++bit) {
    topUses_[value + bit] = 0;
    forgetTopBelow(value + bit);
  }
}

// The patterns through node made again from its children now. The nodes
// above it are as they were, so they are taken from the first of them.
void CrLzhTree::remakeTopAt(int node) {
  const int depth = topDepth_[node];
  const unsigned prefix = topPrefix_[node];
  TopStep step = top_[prefix << (TopBits - depth)];
  const int value = child_[node];
  if (value < Nodes && depth < TopBits) {
    makeTopBelow(value, depth, prefix, step);
    return;
  }
  step.value = static_cast<std::uint16_t>(value);
  storeTop(step, depth, prefix);
}

}  // namespace codecs
