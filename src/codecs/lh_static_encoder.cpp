// LhStaticEncoder: LZH -lh4- to -lh7- data.
//
// The symbols are found first and then written block by block. Each block
// counts its literal/length symbols and position codes, gives them Huffman
// lengths of at most 16 bits, and writes the three tables in their packed
// form: the literal lengths as code-length symbols (0, 1 and 2 for runs of
// unused symbols, k = length + 2 otherwise) under a code of their own.
#include "codecs/lh_static_encoder.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "codecs/bit_writer.h"
#include "codecs/huffman_lengths.h"
#include "codecs/prefix_code.h"

namespace codecs {

namespace {

struct Symbol {
  std::uint16_t value;     // literal/length symbol
  std::uint16_t distance;  // for a match: bytes back less 1
};

using Writer = BitWriter<BitOrder::MsbFirst>;

// The codes of a table, as the decoder builds them from the lengths.
template <int Symbols>
struct Codes {
  std::array<std::uint16_t, Symbols> code{};
  std::array<std::uint8_t, Symbols> length{};
  std::array<std::uint8_t, Symbols> lengths{};  // the table as written
  int single = -1;                              // the one symbol of a one-symbol table

  // Lengths from counts; a table of fewer than two used symbols becomes
  // a one-symbol table (of symbol 0 when nothing is used).
  void fromCounts(const std::array<std::uint32_t, Symbols>& counts, int symbols) {
    const int used = static_cast<int>(std::count_if(counts.begin(), counts.begin() + symbols, [](std::uint32_t c) { return c != 0; }));
    if (used < 2) {
      const auto at = std::find_if(counts.begin(), counts.begin() + symbols, [](std::uint32_t c) { return c != 0; });
      single = at == counts.begin() + symbols ? 0 : static_cast<int>(at - counts.begin());
      return;
    }
    huffmanLengths<Symbols>(counts.data(), symbols, LongestPrefixCode, lengths.data());
    PrefixCode<Symbols, 8, BitOrder::MsbFirst> prefix;
    prefix.buildCanonical(lengths.data(), symbols);
    prefix.forEachCode([&](int symbol, std::uint32_t value, int size) {
      code[static_cast<std::size_t>(symbol)] = static_cast<std::uint16_t>(value);
      length[static_cast<std::size_t>(symbol)] = static_cast<std::uint8_t>(size);
    });
  }
  void put(Writer& bits, int symbol) const {
    if (single < 0) bits.putCode(code[static_cast<std::size_t>(symbol)], length[static_cast<std::size_t>(symbol)]);
  }
  int written(int symbols) const {
    int n = symbols;
    while (n > 0 && lengths[static_cast<std::size_t>(n - 1)] == 0) --n;
    return n;
  }
};

// A length of the code-length or position table: 3 bits, 7 and up continued
// by a 1 bit for each further step and a closing 0.
void putSmallLength(Writer& bits, unsigned length) {
  bits.put(std::min(length, 7u), 3);
  if (length < 7) return;
  for (unsigned i = 7; i < length; ++i) bits.putBit(1);
  bits.putBit(0);
}

// The code-length or position table.
template <int Symbols>
void putSmallTable(Writer& bits, const Codes<Symbols>& table, int symbols, int countBits, bool zeroRun) {
  if (table.single >= 0) {
    bits.put(0, countBits);
    bits.put(static_cast<std::uint32_t>(table.single), countBits);
    return;
  }
  const int n = table.written(symbols);
  bits.put(static_cast<std::uint32_t>(n), countBits);
  for (int i = 0; i < n;) {
    putSmallLength(bits, table.lengths[static_cast<std::size_t>(i++)]);
    if (zeroRun && i == 3) {
      unsigned zeros = 0;
      while (zeros < 3 && i < n && table.lengths[static_cast<std::size_t>(i)] == 0) ++zeros, ++i;
      bits.put(zeros, 2);
    }
  }
}

// The literal lengths as code-length symbols: k and, for runs, extra bits.
struct LengthItem {
  std::uint8_t k;
  std::uint16_t extra;
};

std::vector<LengthItem> lengthItems(const std::array<std::uint8_t, LhLiteralSymbols>& lengths, int n) {
  std::vector<LengthItem> items;
  for (int i = 0; i < n;) {
    if (lengths[static_cast<std::size_t>(i)] != 0) {
      items.push_back({static_cast<std::uint8_t>(lengths[static_cast<std::size_t>(i)] + 2), 0});
      ++i;
      continue;
    }
    int run = 0;
    while (i + run < n && lengths[static_cast<std::size_t>(i + run)] == 0) ++run;
    i += run;
    while (run > 0) {
      if (run >= 20) {
        const int take = std::min(run, 20 + 511);
        items.push_back({2, static_cast<std::uint16_t>(take - 20)});
        run -= take;
      } else if (run >= 3) {
        const int take = std::min(run, 18);
        items.push_back({1, static_cast<std::uint16_t>(take - 3)});
        run -= take;
      } else {
        items.push_back({0, 0});
        --run;
      }
    }
  }
  return items;
}

void writeBlock(Writer& bits, std::span<const Symbol> block, const LhMethodShape& shape) {
  auto positionOf = [](std::uint32_t distance) {
    int q = 0;
    while ((std::uint32_t{1} << q) <= distance) ++q;  // bits in the distance
    return q;
  };
  std::array<std::uint32_t, LhLiteralSymbols> literalCounts{};
  std::array<std::uint32_t, LhMostPositionCodes> positionCounts{};
  for (const Symbol& s : block) {
    ++literalCounts[s.value];
    if (s.value >= 256) ++positionCounts[static_cast<std::size_t>(positionOf(s.distance))];
  }
  Codes<LhLiteralSymbols> literals;
  literals.fromCounts(literalCounts, LhLiteralSymbols);
  Codes<LhMostPositionCodes> positions;
  positions.fromCounts(positionCounts, shape.positionCodes);

  const int literalCount = literals.written(LhLiteralSymbols);
  const std::vector<LengthItem> items = lengthItems(literals.lengths, literalCount);
  std::array<std::uint32_t, LhLengthSymbols> itemCounts{};
  for (const LengthItem& item : items) ++itemCounts[item.k];
  Codes<LhLengthSymbols> lengthCode;
  lengthCode.fromCounts(itemCounts, LhLengthSymbols);

  bits.put(static_cast<std::uint32_t>(block.size()), 16);
  putSmallTable(bits, lengthCode, LhLengthSymbols, 5, true);
  if (literals.single >= 0) {
    bits.put(0, 9);
    bits.put(static_cast<std::uint32_t>(literals.single), 9);
  } else {
    bits.put(static_cast<std::uint32_t>(literalCount), 9);
    for (const LengthItem& item : items) {
      lengthCode.put(bits, item.k);
      if (item.k == 1) bits.put(item.extra, 4);
      if (item.k == 2) bits.put(item.extra, 9);
    }
  }
  putSmallTable(bits, positions, shape.positionCodes, shape.positionCountBits, false);

  for (const Symbol& s : block) {
    literals.put(bits, s.value);
    if (s.value < 256) continue;
    const int q = positionOf(s.distance);
    positions.put(bits, q);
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
}

}  // namespace codecs
