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
}

void CrLzhTree::rebuild() {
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

}  // namespace codecs
