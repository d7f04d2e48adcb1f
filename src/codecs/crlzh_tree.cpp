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
  topStale_ = true;
}

void CrLzhTree::rebuild() {
  topStale_ = true;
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
  if (++topGeneration_ == 0) {
    topUses_.fill(0);
    topGeneration_ = 1;
  }
  topUses_[Root] = topGeneration_;
  TopStep step;
  makeTopBelow(child_[Root], 0, 0, step);
  topStale_ = false;
}

void CrLzhTree::makeTopBelow(int first, int depth, unsigned pattern, TopStep& step) {
  for (int bit = 0; bit < 2; ++bit) {
    const int node = first + bit;
    const unsigned prefix = (pattern << 1) | static_cast<unsigned>(bit);
    topUses_[node] = topGeneration_;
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

}  // namespace codecs
