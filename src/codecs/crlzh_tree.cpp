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

void CrLzhTree::rebuild() {
  dropTop();
  // The leaves, in order, to the bottom, with their counts halved.
  int j = 0;
  for (int i = 0; i < Nodes; ++i)
    if (child_[i] >= Nodes) {
      frequency_[j] = static_cast<std::uint16_t>((frequency_[i] + 1) / 2);
      child_[j] = child_[i];
      ++j;
    }
  // The inner nodes, each put in its place by count among those below it.
  for (int i = 0, inner = Symbols; inner < Nodes; i += 2, ++inner) {
    const unsigned sum = frequency_[i] + frequency_[i + 1];
    int place = inner - 1;
    while (sum < frequency_[place]) --place;
    ++place;
    for (int k = inner; k > place; --k) {
      frequency_[k] = frequency_[k - 1];
      child_[k] = child_[k - 1];
    }
    frequency_[place] = static_cast<std::uint16_t>(sum);
    child_[place] = static_cast<std::uint16_t>(i);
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
    step.node[static_cast<std::size_t>(depth)] = static_cast<std::uint16_t>(node);
    const int value = child_[node];
    if (value < Nodes && depth + 1 < TopBits) {
      makeTopBelow(value, depth + 1, prefix, step);
      continue;
    }
    step.value = static_cast<std::uint16_t>(value);
    step.taken = static_cast<std::uint8_t>(depth + 1);
    const int rest = TopBits - depth - 1;
    const unsigned from = prefix << rest;
    for (unsigned k = 0; k < (1u << rest); ++k) top_[from + k] = step;
  }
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
  const int rest = TopBits - depth;
  const unsigned from = prefix << rest;
  TopStep step = top_[from];
  const int value = child_[node];
  if (value < Nodes && depth < TopBits) {
    makeTopBelow(value, depth, prefix, step);
    return;
  }
  step.value = static_cast<std::uint16_t>(value);
  step.taken = static_cast<std::uint8_t>(depth);
  for (unsigned k = 0; k < (1u << rest); ++k) top_[from + k] = step;
}

}  // namespace codecs
