// LZH -lh1-: round trips through the project's encoder, a match into the
// space-filled window before the first byte, the tree rebuild, and input
// that ends early.
#include <gtest/gtest.h>

#include "codec_support.h"
#include "codecs/adaptive_huffman.h"
#include "codecs/bit_writer.h"
#include "codecs/lh1_decoder.h"
#include "codecs/lh1_encoder.h"
#include "round_trip.h"

namespace {

using codec_test::Bytes;
using codecs::Lh1Decoder;
using codecs::Lh1Fault;

auto startLh1 = [](Lh1Decoder& d, codecs::ByteInput& input, std::uint64_t length) { d.reset(input, length); };

TEST(Lh1, RoundTrips) {
  auto encoder = std::make_unique<codecs::Lh1Encoder>();
  for (const bool matches : {true, false}) {
    codec_test::expectRoundTrips<Lh1Decoder>(
        matches ? "matches" : "literals only",
        [&](const Bytes& bytes) {
          Bytes packed;
          encoder->encode(bytes, packed, matches);
          return packed;
        },
        startLh1);
  }
}

// The root's count reaches 32768 after that many symbols: a long member of
// few distinct bytes goes through many rebuilds.
TEST(Lh1, TreeRebuildsKeepEncoderAndDecoderInStep) {
  Bytes bytes;
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<unsigned char>("aab"[i % 3] + (i / 5000) % 4));
  Bytes packed;
  std::make_unique<codecs::Lh1Encoder>()->encode(bytes, packed, false);
  auto decoder = std::make_unique<Lh1Decoder>();
  const auto result = codec_test::decodeWith(*decoder, packed, [&](Lh1Decoder& d, codecs::ByteInput& input) {
    startLh1(d, input, bytes.size());
  });
  EXPECT_EQ(result.fault, Lh1Fault::None);
  EXPECT_TRUE(result.bytes == bytes);
}

// Symbols written with the starting tree's codes, as the packer does.
class SymbolWriter {
 public:
  explicit SymbolWriter(Bytes& out) : bits_(out) { tree_.start(); }
  void symbol(int s) {
    std::vector<int> path;
    for (int node = tree_.parent(codecs::AdaptiveHuffman::Nodes + s); node != codecs::AdaptiveHuffman::Root;) {
      const int up = tree_.parent(node);
      path.push_back(node - tree_.child(up));
      node = up;
    }
    for (auto bit = path.rbegin(); bit != path.rend(); ++bit) bits_.putBit(static_cast<std::uint32_t>(*bit));
    tree_.update(s);
  }
  codecs::BitWriter<codecs::BitOrder::MsbFirst>& bits() { return bits_; }

 private:
  codecs::AdaptiveHuffman tree_;
  codecs::BitWriter<codecs::BitOrder::MsbFirst> bits_;
};

// "X", then a match of 5 from position 100: 101 bytes back from the write
// position, so inside the window's starting spaces.
TEST(Lh1, WindowStartsFullOfSpaces) {
  Bytes packed;
  {
    SymbolWriter writer(packed);
    writer.symbol('X');
    writer.symbol(5 + 253);
    // Position 100 = high 1 (code 0010 of 4 bits), low 36.
    writer.bits().put(0b0010, 4);
    writer.bits().put(36, 6);
  }
  Lh1Decoder decoder;
  const auto result = codec_test::decodeWith(decoder, packed, [&](Lh1Decoder& d, codecs::ByteInput& input) {
    startLh1(d, input, 6);
  });
  EXPECT_EQ(result.fault, Lh1Fault::None);
  EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), "X     ");
}

TEST(Lh1, InputThatEndsEarlyIsAFaultThatStays) {
  Bytes packed;
  std::make_unique<codecs::Lh1Encoder>()->encode(codec_test::textBytes(5000), packed);
  packed.resize(packed.size() - 3);
  Lh1Decoder decoder;
  const auto result = codec_test::decodeWith(decoder, packed, [&](Lh1Decoder& d, codecs::ByteInput& input) {
    startLh1(d, input, 5000);
  });
  EXPECT_EQ(result.fault, Lh1Fault::InputEnded);
  EXPECT_FALSE(result.done);
  EXPECT_LT(result.bytes.size(), 5000u);
}

}  // namespace
