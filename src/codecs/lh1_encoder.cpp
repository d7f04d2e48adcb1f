// Lh1Encoder: LZH -lh1- data.
//
// A symbol's code is the path from the root to its leaf, found by climbing
// from the leaf; a position's high 6 bits take the fixed prefix code of
// the decoder's table, its low 6 bits follow plainly.
#include "codecs/lh1_encoder.h"

#include <array>

#include "codecs/bit_writer.h"
#include "codecs/lh1_decoder.h"

namespace codecs {

void Lh1Encoder::encode(std::span<const unsigned char> data, std::vector<unsigned char>& out, bool matches) {
  tree_.start();
  finder_.reset(data);
  BitWriter<BitOrder::MsbFirst> bits(out);
  auto putSymbol = [&](int symbol) {
    std::array<std::uint8_t, AdaptiveHuffman::Nodes> path{};
    int depth = 0;
    for (int node = tree_.parent(AdaptiveHuffman::Nodes + symbol); node != AdaptiveHuffman::Root;) {
      const int up = tree_.parent(node);
      path[static_cast<std::size_t>(depth++)] = static_cast<std::uint8_t>(node - tree_.child(up));
      node = up;
    }
    while (depth > 0) bits.putBit(path[static_cast<std::size_t>(--depth)]);
    tree_.update(symbol);
  };
  for (std::size_t pos = 0; pos < data.size();) {
    Match match;
    if (matches) match = finder_.find(pos, Lh1Window - 1, Lh1Longest);
    if (match.length < 3) {
      putSymbol(data[pos]);
      finder_.insert(pos++);
      continue;
    }
    putSymbol(static_cast<int>(match.length) + 253);
    const std::size_t position = match.back - 1;
    const unsigned high = static_cast<unsigned>(position >> 6);
    unsigned first = 0;
    while (Lh1Positions.high[first] != high) ++first;
    const int length = Lh1Positions.length[first];
    bits.put(first >> (8 - length), length);
    bits.put(static_cast<std::uint32_t>(position & 63), 6);
    for (std::size_t i = 0; i < match.length; ++i) finder_.insert(pos++);
  }
}

}  // namespace codecs
