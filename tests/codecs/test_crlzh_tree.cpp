// CrLzhTree: the decoder's way through the tree (the table of its top,
// then bit by bit, and the counts raised along the path walked) against
// the plain walk up the parent links, symbol for symbol, over sequences
// that swap nodes at the top and deep down and rebuild the tree many
// times. The codes are padded with random bits to the table's width, so
// codes shorter than it are looked up as the decoder meets them.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codecs/crlzh_tree.h"

namespace {

using codecs::CrLzhTree;

// The code of symbol in tree, first bit first.
std::vector<int> codeOf(const CrLzhTree& tree, int symbol) {
  std::vector<int> bits;
  // The leaf's node may be node 0, the lowest.
  for (int node = tree.parent(CrLzhTree::Nodes + symbol); node != CrLzhTree::Root; node = tree.parent(node))
    bits.insert(bits.begin(), node - tree.child(tree.parent(node)));
  return bits;
}

// The decoder's walk over the bits: the symbol reached, its path filled.
int walk(CrLzhTree& tree, const std::vector<int>& bits, CrLzhTree::Path& path) {
  unsigned top = 0;
  for (int k = 0; k < CrLzhTree::TopBits; ++k) top = (top << 1) | static_cast<unsigned>(bits[static_cast<std::size_t>(k)]);
  const CrLzhTree::TopStep& step = tree.top(top);
  path.node[0] = CrLzhTree::Root;
  for (int k = 0; k < step.taken; ++k) path.node[static_cast<std::size_t>(1 + k)] = step.node[static_cast<std::size_t>(k)];
  path.length = 1 + step.taken;
  int node = step.value;
  for (std::size_t at = step.taken; node < CrLzhTree::Nodes; ++at) {
    const int next = node + bits[at];
    path.node[static_cast<std::size_t>(path.length++)] = static_cast<std::uint16_t>(next);
    node = tree.child(next);
  }
  return node - CrLzhTree::Nodes;
}

void expectSameTree(const CrLzhTree& plain, const CrLzhTree& fast) {
  for (int node = 0; node < CrLzhTree::Nodes; ++node) {
    ASSERT_EQ(plain.child(node), fast.child(node)) << "node " << node;
    ASSERT_EQ(plain.frequency(node), fast.frequency(node)) << "node " << node;
  }
  for (int value = 0; value < CrLzhTree::Nodes + CrLzhTree::Symbols; ++value)
    ASSERT_EQ(plain.parent(value), fast.parent(value)) << "value " << value;
}

TEST(CrLzhTree, TheDecodersWalkKeepsTheTreeAsThePlainWalkDoes) {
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
    auto path = std::make_unique<CrLzhTree::Path>();
    for (int step = 0; step < 120000; ++step) {
      const int symbol = next(random);
      std::vector<int> bits = codeOf(*fast, symbol);
      while (bits.size() < CrLzhTree::TopBits) bits.push_back(static_cast<int>(random() & 1));
      ASSERT_EQ(walk(*fast, bits, *path), symbol) << "step " << step;
      plain->update(symbol);
      fast->updateAlong(*path, symbol);
      if (step % 61 == 0) {
        expectSameTree(*plain, *fast);
        if (testing::Test::HasFatalFailure()) return;
      }
    }
    expectSameTree(*plain, *fast);
  }
}

}  // namespace
