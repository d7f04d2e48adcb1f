// CrLzhTree against the tree kept as the format describes it, one step
// at a time (the rebuild by shifting each inner node into place), and the
// decoder's way through the tree (the table of its top, then bit by bit,
// the counts raised on the way down) against the plain walk up
// the parent links, symbol for symbol, over sequences that swap nodes at
// the top and deep down and rebuild the tree many times. The codes are
// padded with random bits to the table's width, so codes shorter than it
// are looked up as the decoder meets them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codecs/crlzh_tree.h"

namespace {

using codecs::CrLzhTree;

// The tree of the format, step by step.
struct ReferenceTree {
  static constexpr int N = CrLzhTree::Nodes;
  static constexpr int S = CrLzhTree::Symbols;
  std::vector<unsigned> freq = std::vector<unsigned>(N + 1);
  std::vector<int> child = std::vector<int>(N);
  std::vector<int> parent = std::vector<int>(N + S);

  ReferenceTree() {
    for (int s = 0; s < S; ++s) {
      freq[static_cast<std::size_t>(s)] = 1;
      child[static_cast<std::size_t>(s)] = N + s;
      parent[static_cast<std::size_t>(N + s)] = s;
    }
    for (int i = 0, j = S; j < N; i += 2, ++j) {
      freq[static_cast<std::size_t>(j)] = freq[static_cast<std::size_t>(i)] + freq[static_cast<std::size_t>(i + 1)];
      child[static_cast<std::size_t>(j)] = i;
      parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(i + 1)] = j;
    }
    freq[N] = 0xFFFF;
    parent[N - 1] = 0;
  }
  void linkParents() {
    for (int i = 0; i < N; ++i) {
      const int v = child[static_cast<std::size_t>(i)];
      parent[static_cast<std::size_t>(v)] = i;
      if (v < N) parent[static_cast<std::size_t>(v + 1)] = i;
    }
  }
  void rebuild() {
    int j = 0;
    for (int i = 0; i < N; ++i)
      if (child[static_cast<std::size_t>(i)] >= N) {
        freq[static_cast<std::size_t>(j)] = (freq[static_cast<std::size_t>(i)] + 1) / 2;
        child[static_cast<std::size_t>(j)] = child[static_cast<std::size_t>(i)];
        ++j;
      }
    for (int i = 0, k = S; k < N; i += 2, ++k) {
      const unsigned f = freq[static_cast<std::size_t>(i)] + freq[static_cast<std::size_t>(i + 1)];
      int at = k - 1;
      while (f < freq[static_cast<std::size_t>(at)]) --at;
      ++at;
      freq.insert(freq.begin() + at, f);
      freq.erase(freq.begin() + k + 1);
      child.insert(child.begin() + at, i);
      child.erase(child.begin() + k + 1);
    }
    linkParents();
  }
  void update(int symbol) {
    if (freq[N - 1] == 0x8000) rebuild();
    int c = parent[static_cast<std::size_t>(N + symbol)];
    do {
      const unsigned k = ++freq[static_cast<std::size_t>(c)];
      if (k > freq[static_cast<std::size_t>(c + 1)]) {
        int l = c + 1;
        while (k > freq[static_cast<std::size_t>(l + 1)]) ++l;
        std::swap(freq[static_cast<std::size_t>(c)], freq[static_cast<std::size_t>(l)]);
        std::swap(child[static_cast<std::size_t>(c)], child[static_cast<std::size_t>(l)]);
        linkParents();
        c = l;
      }
      c = parent[static_cast<std::size_t>(c)];
    } while (c != 0);
  }
};

// The code of symbol in tree, first bit first.
std::vector<int> codeOf(const CrLzhTree& tree, int symbol) {
  std::vector<int> bits;
  // The leaf's node may be node 0, the lowest.
  for (int node = tree.parent(CrLzhTree::Nodes + symbol); node != CrLzhTree::Root; node = tree.parent(node))
    bits.insert(bits.begin(), node - tree.child(tree.parent(node)));
  return bits;
}

// The decoder's walk over the bits, counting the nodes on the way down
// and finishing the count at the symbol reached.
int walkAndCount(CrLzhTree& tree, const std::vector<int>& bits) {
  unsigned top = 0;
  for (int k = 0; k < CrLzhTree::TopBits; ++k) top = (top << 1) | static_cast<unsigned>(bits[static_cast<std::size_t>(k)]);
  const CrLzhTree::TopStep& step = tree.top(top);
  unsigned outOfOrder = tree.countStep(step);
  int node = step.value;
  for (std::size_t at = step.taken; node < CrLzhTree::Nodes; ++at) {
    const int next = node + bits[at];
    outOfOrder |= tree.countNode(static_cast<std::size_t>(next));
    node = tree.child(next);
  }
  const int symbol = node - CrLzhTree::Nodes;
  tree.countedDown(symbol, outOfOrder);
  return symbol;
}

void expectAsTheReference(const ReferenceTree& reference, const CrLzhTree& tree) {
  for (int node = 0; node < CrLzhTree::Nodes; ++node) {
    ASSERT_EQ(reference.child[static_cast<std::size_t>(node)], tree.child(node)) << "node " << node;
    ASSERT_EQ(reference.freq[static_cast<std::size_t>(node)], static_cast<unsigned>(tree.frequency(node))) << "node " << node;
  }
  for (int value = 0; value < CrLzhTree::Nodes + CrLzhTree::Symbols; ++value)
    ASSERT_EQ(reference.parent[static_cast<std::size_t>(value)], tree.parent(value)) << "value " << value;
}

void expectSameTree(const CrLzhTree& plain, const CrLzhTree& fast) {
  for (int node = 0; node < CrLzhTree::Nodes; ++node) {
    ASSERT_EQ(plain.child(node), fast.child(node)) << "node " << node;
    ASSERT_EQ(plain.frequency(node), fast.frequency(node)) << "node " << node;
  }
  for (int value = 0; value < CrLzhTree::Nodes + CrLzhTree::Symbols; ++value)
    ASSERT_EQ(plain.parent(value), fast.parent(value)) << "value " << value;
}

TEST(CrLzhTree, KeepsTheTreeAsTheFormatDoes) {
  using Source = std::function<int(std::mt19937&)>;
  struct Case {
    std::string name;
    Source next;
  };
  const Case cases[] = {
      {"every symbol alike", [](std::mt19937& r) { return static_cast<int>(r() % CrLzhTree::Symbols); }},
      // Skewed as text is: a few symbols most of the time.
      {"skewed", [](std::mt19937& r) {
         const unsigned roll = r() % 100;
         return static_cast<int>(roll < 60 ? r() % 8 : roll < 90 ? r() % 64 : r() % CrLzhTree::Symbols);
       }},
      // One symbol over and over: the deepest tree, many rebuilds.
      {"one symbol", [](std::mt19937& r) { return r() % 50 == 0 ? static_cast<int>(r() % CrLzhTree::Symbols) : 300; }},
      // Two symbols of equal weight swap places at the top again and again.
      {"two alternating", [](std::mt19937& r) { return r() % 40 == 0 ? static_cast<int>(r() % CrLzhTree::Symbols) : static_cast<int>(65 + r() % 2); }},
      // The favourites move on every few thousand symbols.
      {"drifting", [n = 0](std::mt19937& r) mutable {
         ++n;
         return static_cast<int>((n / 3000 * 37 + r() % 12) % CrLzhTree::Symbols);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plain = std::make_unique<CrLzhTree>();
    auto fast = std::make_unique<CrLzhTree>();
    plain->reset();
    fast->reset();
    std::mt19937 random(5);
    Source next = c.next;
    ReferenceTree reference;
    for (int step = 0; step < 120000; ++step) {
      const int symbol = next(random);
      std::vector<int> bits = codeOf(*fast, symbol);
      while (bits.size() < CrLzhTree::TopBits) bits.push_back(static_cast<int>(random() & 1));
      ASSERT_EQ(walkAndCount(*fast, bits), symbol) << "step " << step;
      plain->update(symbol);
      reference.update(symbol);
      if (step % 61 == 0) {
        expectAsTheReference(reference, *plain);
        expectSameTree(*plain, *fast);
        if (testing::Test::HasFatalFailure()) return;
      }
    }
    expectAsTheReference(reference, *plain);
    expectSameTree(*plain, *fast);
  }
}

}  // namespace
