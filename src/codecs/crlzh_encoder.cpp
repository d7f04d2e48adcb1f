// The CrLZH test packer (declared in crunch_encoder.h beside the crunched
// one, since the two files share their header and end).
#include <cstdint>
#include <memory>

#include "codecs/bit_writer.h"
#include "codecs/crlzh_codes.h"
#include "codecs/crlzh_tree.h"
#include "codecs/crunch_encoder.h"
#include "codecs/lz_matcher.h"
#include "codecs/uncrlzh.h"

namespace codecs {

namespace {

// Packs the data greedily: the longest match at each position goes out as a length symbol and a
// two-part position, otherwise the byte itself does. One adaptive tree codes these symbols and
// changes after each, so their order matters.
constexpr std::size_t MaxMatch = 60;

// The symbol's path from the root, as the decoder walks it, then the count.
void sendSymbol(CrLzhTree& tree, MsbBitWriter& bits, int symbol) {
  std::uint8_t path[CrLzhTree::Nodes];
  int depth = 0;
  for (int node = tree.parent(CrLzhTree::Nodes + symbol); node != CrLzhTree::Root;) {
    const int above = tree.parent(node);
    // Siblings are adjacent nodes, so the difference is the bit itself, 0 or 1, gathered leaf
    // first.
    path[depth++] = static_cast<std::uint8_t>(node - tree.child(above));
    node = above;
  }
  while (depth > 0) bits.put(path[--depth], 1);
  // Counted only once the bits are out: the decoder walks the tree as it stood before this symbol.
  tree.update(symbol);
}

}  // namespace

std::vector<unsigned char> crlzhFile(std::span<const unsigned char> data, const PackedFileOptions& options) {
  std::vector<unsigned char> file = packedFileHead(PackedKind::CrLzh, options);
  MsbBitWriter bits(file);
  auto tree = std::make_unique<CrLzhTree>();
  tree->reset();
  const int lowBits = options.generation == 1 ? 6 : 5;
  LzMatcher matcher(data);
  std::size_t at = 0;
  while (at < data.size()) {
    const LzMatcher::Match match = matcher.longest(at, CrLzhDecoder::Window, MaxMatch);
    if (match.length == 0) {
      sendSymbol(*tree, bits, data[at]);
    } else {
      sendSymbol(*tree, bits, static_cast<int>(match.length) + CrLzhDecoder::LengthBias);
      const auto position = static_cast<std::uint32_t>(match.distance - 1);
      // With 5 low bits, distance 101 gives position 100: upper part 3, sent as 0100, then 00100.
      const CrLzhUpperCode upper = CrLzhUpperCodes[position >> lowBits];
      bits.put(static_cast<std::uint32_t>(upper.firstBits) >> (8 - upper.length), upper.length);
      bits.put(position & ((1u << lowBits) - 1), lowBits);
    }
    // Each byte covered is inserted, so later matches can start inside this one.
    for (const std::size_t end = at + (match.length != 0 ? match.length : 1); at < end; ++at) matcher.insert(at);
  }
  sendSymbol(*tree, bits, CrLzhDecoder::EndSymbol);
  finishPackedFile(file, data, options);
  return file;
}

}  // namespace codecs
