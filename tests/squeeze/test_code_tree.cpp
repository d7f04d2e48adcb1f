// The code of the squeezer: counting with its cap, scaling, and codes kept
// to 16 bits by scaling again until the tree is shallow enough.
#include <algorithm>
#include <cmath>

#include "sq_test_support.h"
#include "codecs/sq_encoder.h"

namespace {

using SqCodeTree = sqtest::CoderTest;

using sqtest::Chain;
using sqtest::chainOfDepth;
using sqtest::ChainFoot;

// The Kraft sum of the codes of the symbols in use: exactly 1 for a
// complete prefix code.
double kraftSum() {
  double sum = 0;
  for (int s = 0; s < SymbolCount; ++s)
    if (sqtest::tree().nodes[s].weight > 0) sum += std::ldexp(1.0, -sqtest::tree().length[s]);
  return sum;
}

int longestCode() { return *std::max_element(sqtest::tree().length.begin(), sqtest::tree().length.end()); }

// An empty source has only the end symbol: a lone leaf with a code of no
// bits, and the predicted size (160 + 32) / 8.
TEST_F(SqCodeTree, EmptySourcePredicts24Bytes) {
  EXPECT_EQ(analyse(""), 24);
  EXPECT_EQ(sqtest::tree().root, EndSymbol);
  EXPECT_EQ(sqtest::tree().length[EndSymbol], 0);
}

// A count stops at 65,535. 70,000 bytes A and 70,000 bytes B (no runs) count
// 65,535 each; the total passes 65,535, the end symbol of weight 1 is raised
// to the divisor until it settles at 3, and every weight is divided by it.
// Without the cap a 16-bit count wraps to 4,464 and the figures differ.
TEST_F(SqCodeTree, CountsStopAt65535AndTheFirstScalingDivides) {
  std::string data;
  for (int i = 0; i < 70000; ++i) data += "AB";
  std::int32_t predicted = analyse(data);
  EXPECT_EQ(sqtest::tree().nodes['A'].weight, 21845);
  EXPECT_EQ(sqtest::tree().nodes['B'].weight, 21845);
  EXPECT_EQ(sqtest::tree().nodes[EndSymbol].weight, 1);
  // B is taken last and sits alone on the left of the root.
  EXPECT_EQ(sqtest::tree().length['B'], 1);
  EXPECT_EQ(sqtest::tree().length['A'], 2);
  EXPECT_EQ(sqtest::tree().length[EndSymbol], 2);
  // (160 + (21845*3*2 + 32) + (21845*3*1 + 32) + (1*3*2 + 32)) / 8
  EXPECT_EQ(predicted, 196867 / 8);
}

// Weights below the divisor are raised, not lost: every symbol keeps a code.
TEST_F(SqCodeTree, ScalingRaisesSmallWeightsToTheDivisor) {
  sqtest::tree().reset();
  sqtest::tree().nodes[0].weight = 60000;
  sqtest::tree().nodes[1].weight = 60000;
  sqtest::tree().nodes[2].weight = 1;
  sqtest::tree().nodes[3].weight = 2;
  // One carry: divisor 2. The weight 1 is raised to 2, the sum counted
  // again (still one carry), and every weight halved.
  EXPECT_EQ(sqtest::tree().scaleWeights(65535), 2u);
  EXPECT_EQ(sqtest::tree().nodes[0].weight, 30000);
  EXPECT_EQ(sqtest::tree().nodes[1].weight, 30000);
  EXPECT_EQ(sqtest::tree().nodes[2].weight, 1);
  EXPECT_EQ(sqtest::tree().nodes[3].weight, 1);
  EXPECT_EQ(sqtest::tree().nodes[4].weight, 0) << "an unused symbol stays unused";

  sqtest::tree().reset();
  sqtest::tree().nodes[5].weight = 40000;
  sqtest::tree().nodes[6].weight = 25535;
  EXPECT_EQ(sqtest::tree().scaleWeights(65535), 1u) << "a total of exactly 65,535 fits";
  EXPECT_EQ(sqtest::tree().nodes[5].weight, 40000);
}

// A chain of depth 16 fits as it is: no scaling, and the longest code is
// exactly 16 bits.
TEST_F(SqCodeTree, ADepthOf16NeedsNoScaling) {
  Chain chain = chainOfDepth(16);
  analyse(chain.data());
  EXPECT_EQ(longestCode(), 16);
  EXPECT_EQ(sqtest::tree().nodes[ChainFoot].weight, 1) << "the weights were not scaled";
  EXPECT_EQ(sqtest::tree().nodes[chain.symbols.back()].weight, chain.counts.back());
  EXPECT_EQ(sqtest::tree().length[ChainFoot], 16);
  EXPECT_EQ(sqtest::tree().bits[ChainFoot], 0xFFFF);
  EXPECT_EQ(sqtest::tree().length[EndSymbol], 16);
  EXPECT_EQ(sqtest::tree().bits[EndSymbol], 0x7FFF);
  EXPECT_DOUBLE_EQ(kraftSum(), 1.0);
}

// A chain of depth 18 (Fibonacci-like counts, 10,945 in all) cannot be
// coded in 16 bits. Its total fits every ceiling down to 8,191, so the
// first attempts change nothing and fail again; then the divisor rises and
// the scaled tree fits.
TEST_F(SqCodeTree, CodesLongerThan16BitsAreScaledUntilTheyFit) {
  Chain chain = chainOfDepth(18);
  std::string data = chain.data();
  ASSERT_EQ(data.size(), 10944u);

  // The unscaled tree is 18 deep: the walk refuses it.
  sqtest::tree().reset();
  std::array<std::int16_t, SymbolCount> list{};
  int n = 0;
  for (std::size_t i = 0; i < chain.symbols.size(); ++i) {
    sqtest::tree().nodes[chain.symbols[i]].weight = static_cast<std::uint16_t>(chain.counts[i]);
  }
  sqtest::tree().nodes[EndSymbol].weight = 1;
  for (int s = 0; s < SymbolCount; ++s)
    if (sqtest::tree().nodes[s].weight > 0) list[n++] = static_cast<std::int16_t>(s);
  sqtest::tree().heapify(list.data(), n);
  sqtest::tree().build(list.data(), n);
  EXPECT_EQ(sqtest::tree().nodes[sqtest::tree().root].depth, 18);
  sqtest::tree().length.fill(0);
  EXPECT_FALSE(sqtest::tree().assignCodes(0, sqtest::tree().root));

  // The analysis scales until the codes fit, and keeps a complete code.
  std::int32_t predicted = analyse(data);
  EXPECT_LE(longestCode(), 16);
  EXPECT_GE(longestCode(), 15);
  EXPECT_DOUBLE_EQ(kraftSum(), 1.0);
  for (int s : chain.symbols) EXPECT_GT(sqtest::tree().length[s], 0) << "symbol " << s << " lost its code";
  EXPECT_LT(sqtest::tree().nodes[chain.symbols.back()].weight, chain.counts.back()) << "the weights were scaled";
  // The predicted size uses the weights times the divisor of the last
  // attempt: close to the true bit count, not to the scaled one.
  std::int64_t bits = 0;
  for (std::size_t i = 0; i < chain.symbols.size(); ++i) bits += std::int64_t{chain.counts[i]} * sqtest::tree().length[chain.symbols[i]];
  EXPECT_NEAR(predicted, (bits + 160 + 32 * 19) / 8, 0.1 * predicted);

  // And the stream decodes to its source.
  sqtest::Decoded back = sqtest::decode(squeeze(data));
  ASSERT_EQ(back.result, 0);
  EXPECT_EQ(back.bytes, data);
}

}  // namespace
