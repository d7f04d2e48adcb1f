// LhStaticEncoder: LZH -lh4- to -lh7- data.
//
// The symbols are found first and then written block by block, each block
// with its three tables in their packed form.
#include "codecs/lh_static_encoder.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "codecs/bit_writer.h"
#include "codecs/prefix_code.h"

namespace codecs {

namespace {

struct Symbol {
  std::uint16_t value;    // literal/length symbol
  std::uint16_t distance; // for a match: bytes back less 1
};

using Writer = BitWriter<BitOrder::MsbFirst>;

// The literal/length symbols given 8 bits; every other one gets 9.
constexpr int ShortA = ' ';
constexpr int ShortB = 'e';

template <int Symbols>
void codesOf(const std::uint8_t* lengths, int count, std::array<std::uint16_t, Symbols>& codes,
             std::array<std::uint8_t, Symbols>& sizes) {
  PrefixCode<Symbols, 8, BitOrder::MsbFirst> code;
  code.buildCanonical(lengths, count);
  code.forEachCode([&](int symbol, std::uint32_t value, int length) {
    codes[static_cast<std::size_t>(symbol)] = static_cast<std::uint16_t>(value);
    sizes[static_cast<std::size_t>(symbol)] = static_cast<std::uint8_t>(length);
  });
}

void writeBlock(Writer& bits, std::span<const Symbol> block, const LhMethodShape& shape) {
  bits.put(static_cast<std::uint32_t>(block.size()), 16);
  const bool oneLiteral = std::all_of(block.begin(), block.end(), [&](const Symbol& s) { return s.value == block[0].value; });
  const bool anyMatch = std::any_of(block.begin(), block.end(), [](const Symbol& s) { return s.value >= 256; });
  if (oneLiteral) {
    // Code-length code and literal code of one symbol each, no bits per use.
    bits.put(0, 5);
    bits.put(0, 5);
    bits.put(0, 9);
    bits.put(block[0].value, 9);
  } else {
    // Code-length code: symbols 10 and 11 (literal lengths 8 and 9) of one
    // bit each; three lengths of 0, a zero run of 3, four more 0s.
    bits.put(12, 5);
    for (int i = 0; i < 3; ++i) bits.put(0, 3);
    bits.put(3, 2);
    for (int i = 6; i < 10; ++i) bits.put(0, 3);
    bits.put(1, 3);
    bits.put(1, 3);
    bits.put(LhLiteralSymbols, 9);
    for (int s = 0; s < LhLiteralSymbols; ++s) bits.putBit(s == ShortA || s == ShortB ? 0 : 1);
  }
  std::array<std::uint8_t, LhMostPositionCodes> positionLengths{};
  const int np = shape.positionCodes;
  if (!anyMatch) {
    bits.put(0, shape.positionCountBits);
    bits.put(0, shape.positionCountBits);
  } else {
    // A complete code of NP symbols: 14 = 2 x 3 + 12 x 4, 16 = 16 x 4,
    // 17 = 15 x 4 + 2 x 5.
    std::fill_n(positionLengths.begin(), np, std::uint8_t{4});
    if (np == 14) positionLengths[0] = positionLengths[1] = 3;
    if (np == 17) positionLengths[15] = positionLengths[16] = 5;
    bits.put(static_cast<std::uint32_t>(np), shape.positionCountBits);
    for (int i = 0; i < np; ++i) bits.put(positionLengths[static_cast<std::size_t>(i)], 3);
  }
  std::array<std::uint8_t, LhLiteralSymbols> literalLengths{};
  literalLengths.fill(9);
  literalLengths[ShortA] = literalLengths[ShortB] = 8;
  std::array<std::uint16_t, LhLiteralSymbols> literalCodes{};
  std::array<std::uint8_t, LhLiteralSymbols> literalSizes{};
  codesOf<LhLiteralSymbols>(literalLengths.data(), LhLiteralSymbols, literalCodes, literalSizes);
  std::array<std::uint16_t, LhMostPositionCodes> positionCodes{};
  std::array<std::uint8_t, LhMostPositionCodes> positionSizes{};
  if (anyMatch) codesOf<LhMostPositionCodes>(positionLengths.data(), np, positionCodes, positionSizes);

  for (const Symbol& s : block) {
    if (!oneLiteral) bits.putCode(literalCodes[s.value], literalSizes[s.value]);
    if (s.value < 256) continue;
    int q = 0;
    while ((std::uint32_t{1} << q) <= s.distance) ++q;  // bits in the distance
    bits.putCode(positionCodes[static_cast<std::size_t>(q)], positionSizes[static_cast<std::size_t>(q)]);
    if (q > 1) bits.put(s.distance - (1u << (q - 1)), q - 1);
  }
}

}  // namespace

void LhStaticEncoder::encode(std::span<const unsigned char> data, std::vector<unsigned char>& out,
                             LhStaticOptions options) {
  const LhMethodShape shape = lhMethodShape(options.method);
  std::vector<Symbol> symbols;
  finder_.reset(data);
  for (std::size_t pos = 0; pos < data.size();) {
    Match match;
    if (options.matches) match = finder_.find(pos, std::min(shape.window - 1, MatchFinder::LongestBack), 256);
    if (match.length < 3) {
      symbols.push_back({data[pos], 0});
      finder_.insert(pos++);
      continue;
    }
    symbols.push_back({static_cast<std::uint16_t>(match.length + 253), static_cast<std::uint16_t>(match.back - 1)});
    for (std::size_t i = 0; i < match.length; ++i) finder_.insert(pos++);
  }
  Writer bits(out);
  const std::size_t perBlock = std::clamp<std::size_t>(options.blockSymbols, 1, 65535);
  for (std::size_t at = 0; at < symbols.size(); at += perBlock)
    writeBlock(bits, std::span<const Symbol>(symbols).subspan(at, std::min(perBlock, symbols.size() - at)), shape);
  bits.finish();
}

}  // namespace codecs
