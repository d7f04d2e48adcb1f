// AdaptiveHuffman: the -lh1- tree.
//
// Nodes are kept in order of frequency, lowest first, the root last. After
// a symbol, its leaf and each node above it count one more; a node whose
// count passes the next node's changes places with the last node of lower
// count, so the order holds. When the root reaches 32768 the counts are
// halved and the tree is built again from its leaves.
#include "codecs/adaptive_huffman.h"

namespace codecs {

namespace {

constexpr std::uint16_t RebuildLimit = 0x8000;
constexpr std::uint16_t Sentinel = 0xFFFF;

}  // namespace

void AdaptiveHuffman::start() {
  for (int s = 0; s < Symbols; ++s) {
    freq_[s] = 1;
    child_[s] = static_cast<std::uint16_t>(Nodes + s);
    parent_[Nodes + s] = static_cast<std::uint16_t>(s);
  }
  for (int i = 0, j = Symbols; j < Nodes; i += 2, ++j) {
    freq_[j] =
        static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
    child_[j] = static_cast<std::uint16_t>(i);
    parent_[i] = parent_[i + 1] = static_cast<std::uint16_t>(j);
  }
  freq_[Nodes] = Sentinel;
  parent_[Root] = 0;
}

void AdaptiveHuffman::rebuild() {
  // The leaves, in their order, to the low positions with halved counts.
  int j = 0;
  for (int i = 0; i < Nodes; ++i)
    if (child_[i] >= Nodes) {
      freq_[j] = static_cast<std::uint16_t>((freq_[i] + 1) / 2);
      child_[j] = child_[i];
      ++j;
    }
  // Each inner node joins two neighbours and goes in at its place by count.
  for (int i = 0, node = Symbols; node < Nodes; i += 2, ++node) {
    const auto f =
        static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
    int k = node - 1;
    while (k >= 0 && f < freq_[k]) --k;
    ++k;
    for (int m = node; m > k; --m) {
      freq_[m] = freq_[m - 1];
      child_[m] = child_[m - 1];
    }
    freq_[k] = f;
    child_[k] = static_cast<std::uint16_t>(i);
  }
  for (int i = 0; i < Nodes; ++i) {
    const int c = child_[i];
    parent_[c] = static_cast<std::uint16_t>(i);
    if (c < Nodes) parent_[c + 1] = static_cast<std::uint16_t>(i);
  }
}

void AdaptiveHuffman::update(int symbol) {
  if (freq_[Root] == RebuildLimit) rebuild();
  int c = parent_[Nodes + symbol];
  do {
    const auto k = static_cast<std::uint16_t>(++freq_[c]);
    if (k > freq_[c + 1]) {
      int l = c + 1;
      while (k > freq_[l + 1]) ++l;
      freq_[c] = freq_[l];
      freq_[l] = k;
      const int i = child_[c];
      parent_[i] = static_cast<std::uint16_t>(l);
      if (i < Nodes) parent_[i + 1] = static_cast<std::uint16_t>(l);
      const int j = child_[l];
      child_[l] = static_cast<std::uint16_t>(i);
      parent_[j] = static_cast<std::uint16_t>(c);
      if (j < Nodes) parent_[j + 1] = static_cast<std::uint16_t>(c);
      child_[c] = static_cast<std::uint16_t>(j);
      c = l;
    }
    c = parent_[c];
  } while (c != 0);
}

}  // namespace codecs
