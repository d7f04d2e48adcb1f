// ImplodeEncoder: ZIP method 6 data.
//
// The tables are written in their packed form (runs of values with a length
// each) and the codes are the decoder's own, taken from PrefixCode.
#include "codecs/implode_encoder.h"

#include <algorithm>

#include "codecs/bit_writer.h"
#include "codecs/prefix_code.h"

namespace codecs {

namespace {

// Writes a table of `values` code lengths as runs and answers its codes.
template <int Values>
void writeTable(BitWriter<BitOrder::LsbFirst>& bits, const std::uint8_t* lengths,
                std::array<std::uint16_t, Values>& codes, std::array<std::uint8_t, Values>& sizes) {
  // Each run byte holds the run less one in its high nibble and the code length less one in its
  // low, so runs stop at 16 and lengths must lie in 1 to 16. Sixty-four lengths of 6 become four
  // bytes of 0xF5.
  std::vector<std::uint8_t> runs;
  for (int i = 0; i < Values;) {
    int run = 1;
    while (i + run < Values && run < 16 && lengths[i + run] == lengths[i]) ++run;
    runs.push_back(static_cast<std::uint8_t>(((run - 1) << 4) | (lengths[i] - 1)));
    i += run;
  }
  // The count is stored less one, as readTable adds it back: 16 run bytes are announced as 15.
  bits.put(static_cast<std::uint32_t>(runs.size() - 1), 8);
  for (const std::uint8_t byte : runs) bits.put(byte, 8);
  PrefixCode<Values, 8, BitOrder::LsbFirst> code;
  code.buildImplode(lengths, Values);
  code.forEachCode([&](int symbol, std::uint32_t value, int length) {
    codes[static_cast<std::size_t>(symbol)] = static_cast<std::uint16_t>(value);
    sizes[static_cast<std::size_t>(symbol)] = static_cast<std::uint8_t>(length);
  });
}

}  // namespace

void ImplodeEncoder::encode(std::span<const unsigned char> data, std::vector<unsigned char>& out,
                            ImplodeOptions options) {
  BitWriter<BitOrder::LsbFirst> bits(out);
  std::array<std::uint16_t, 256> literalCodes{};
  std::array<std::uint8_t, 256> literalSizes{};
  std::array<std::uint16_t, 64> lengthCodes{};
  std::array<std::uint8_t, 64> lengthSizes{};
  std::array<std::uint16_t, 64> distanceCodes{};
  std::array<std::uint8_t, 64> distanceSizes{};
  // Scratch for all three tables in turn; the 64-value ones read only its first 64 entries.
  std::array<std::uint8_t, 256> lengths{};
  if (options.literalTable) {
    lengths.fill(8);
    writeTable<256>(bits, lengths.data(), literalCodes, literalSizes);
  }
  lengths.fill(6);
  if (options.unevenLengths) {
    lengths.fill(7);
    // These lengths still fill the code space exactly: 2/4 + 2/64 + 60/128 = 1.
    lengths[0] = lengths[1] = 2;
    lengths[2] = lengths[3] = 6;
  }
  writeTable<64>(bits, lengths.data(), lengthCodes, lengthSizes);
  lengths.fill(6);
  writeTable<64>(bits, lengths.data(), distanceCodes, distanceSizes);

  const int lowBits = options.bigWindow ? 7 : 6;
  // The furthest distance less one, shifted down by lowBits, is at most 63, so the high part
  // always has a code.
  const std::size_t furthest = options.bigWindow ? 8192 : 4096;
  const std::size_t shortest = options.literalTable ? 3 : 2;
  const std::size_t longest = shortest + 63 + 255;
  finder_.reset(data);
  for (std::size_t pos = 0; pos < data.size();) {
    Match match;
    if (options.matches) {
      match = finder_.find(pos, furthest, longest);
      // Two-byte matches (only without the literal table) close by.
      if (match.length < 3 && shortest == 2 && pos + 2 <= data.size())
        for (std::size_t back = 1; back <= std::min<std::size_t>(pos, 8); ++back)
          if (data[pos - back] == data[pos] && data[pos - back + 1] == data[pos + 1]) {
            // The nearest pair wins. At back 1 the source overlaps the bytes being coded, which
            // the decoder's byte-by-byte copy reproduces.
            match = {2, back};
            break;
          }
    }
    if (match.length < shortest) {
      bits.putBit(1);
      if (options.literalTable)
        bits.putCode(literalCodes[data[pos]], literalSizes[data[pos]]);
      else
        bits.put(data[pos], 8);
      finder_.insert(pos++);
      continue;
    }
    bits.putBit(0);
    // Stored less one. With the small window, back 300 gives 299: low bits 43, high part 4.
    const std::size_t distance = match.back - 1;
    bits.put(static_cast<std::uint32_t>(distance & ((1u << lowBits) - 1)), lowBits);
    const std::size_t high = distance >> lowBits;
    bits.putCode(distanceCodes[high], distanceSizes[high]);
    const std::size_t value = match.length - shortest;
    const std::size_t coded = std::min<std::size_t>(value, 63);
    bits.putCode(lengthCodes[coded], lengthSizes[coded]);
    // Value 63 is always followed by the extra byte, even when that is 0. Without the literal
    // table, a match of 70 has value 68, sent as 63 and then 5.
    if (coded == 63) bits.put(static_cast<std::uint32_t>(value - 63), 8);
    // Every position the match covers goes into the finder, so later matches may start inside it.
    for (std::size_t i = 0; i < match.length; ++i) finder_.insert(pos++);
  }
}

}  // namespace codecs
