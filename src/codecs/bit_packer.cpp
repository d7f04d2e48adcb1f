// The second pass of the squeeze encoder: the file header with the node
// table, then the codes of the run-coded symbols packed into bytes, least
// significant bit first, ending with the code of EndSymbol.
#include <bit>
#include <cstring>

#include "codecs/run_scan.h"
#include "codecs/sq_encoder.h"

namespace codecs {

namespace {

// The header's bytes into the output region; a flush that fails is
// remembered. Only a copy buffer too small to hold the header in its
// output region ever flushes there.
struct HeaderWriter {
  ByteOutput& out;
  bool flushFailed = false;
  void putByte(unsigned value) {
    if (out.room() == 0 && !out.flush()) flushFailed = true;
    out.put(static_cast<unsigned char>(value));
  }
  void putWord(unsigned value) {
    putByte(value & 0xFF);
    putByte((value >> 8) & 0xFF);
  }
};

// A child of a merged node as the table stores it: a leaf becomes
// -(symbol + 1); a merged node becomes its entry, counted down from the
// root, which is entry 0.
std::int16_t storedChild(int root, int child) {
  if (child < FirstMergedNode) return static_cast<std::int16_t>(-(child + 1));
  return static_cast<std::int16_t>(root - child);
}

}  // namespace

// The header goes into the output region unflushed; a region smaller than
// the largest header (a short copy buffer) is flushed as it fills instead of
// being overrun.
bool SqEncoder::writeHeader(ByteOutput& out, std::string_view name) {
  HeaderWriter header{out};
  auto putOutputByte = [&header](unsigned value) { header.putByte(value); };
  auto putOutputWord = [&header](unsigned value) { header.putWord(value); };
  const int treeRoot = tree.root;
  putOutputWord(SqMagic);
  putOutputWord(runs.checksum());
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  for (char c : name) {
    if (c == '\0') break;
    putOutputByte(static_cast<unsigned char>(c));
  }
  putOutputByte(0);
  int nodeCount = treeRoot >= FirstMergedNode ? treeRoot - (FirstMergedNode - 1) : 0;
  putOutputWord(static_cast<unsigned>(nodeCount));
  for (int i = 0; i < nodeCount; ++i) {
    const TreeNode& node = tree.nodes[static_cast<std::size_t>(treeRoot - i)];
    putOutputWord(static_cast<std::uint16_t>(storedChild(treeRoot, node.left)));
    putOutputWord(static_cast<std::uint16_t>(storedChild(treeRoot, node.right)));
  }
  return !header.flushFailed;
}

int SqEncoder::nextPackedByte() {
  Packer& packer = packer_;
  unsigned result = 0;
  int need = 8;
  while (packer.pendingCount < need) {
    if (packer.pendingCount > 0) {
      result |= static_cast<unsigned>(packer.pending) << (8 - need);
      need -= packer.pendingCount;
      packer.pendingCount = 0;
    }
    if (packer.symbol == EndSymbol) {
      // The end code is complete: its last byte keeps 0 in the bits above.
      packer.pendingCount = 0;
      return need == 8 ? -1 : static_cast<int>(result & 0xFF);
    }
    int symbol = runs.next();
    packer.symbol = symbol < 0 ? EndSymbol : symbol;
    packer.pending = tree.bits[static_cast<std::size_t>(packer.symbol)];
    packer.pendingCount = tree.length[static_cast<std::size_t>(packer.symbol)];
  }
  result |= static_cast<unsigned>(packer.pending & ((1u << need) - 1)) << (8 - need);
  packer.pending = static_cast<std::uint16_t>(packer.pending >> need);
  packer.pendingCount -= need;
  return static_cast<int>(result & 0xFF);
}

namespace {

// The codes of the second pass straight into the output region. A table
// entry holds a symbol's code bits (only its own: a symbol the first pass
// never saw has length 0 and sends nothing) with the length above them.
// The codes gather in a 64-bit accumulator, lowest bit first, and leave it
// as whole bytes; with 8 bytes of room left in the region the accumulator
// is stored as one word and the position moves over the whole bytes in it.
// The region is flushed only when it is full and another byte is to go in,
// as storing a byte at a time would.
struct CodeWriter {
  static constexpr bool WithMarkers = true;
  // The header already holds the checksum of the first pass.
  static constexpr runscan::ByteSum Sum = runscan::ByteSum::None;
  static constexpr unsigned LongestRun = 255;

  explicit CodeWriter(ByteOutput& output)
      : out(output), data(output.start()), position(static_cast<std::uint32_t>(output.position() - output.start())),
        end(static_cast<std::uint32_t>(output.end() - output.start())) {}

  ByteOutput& out;
  std::uint32_t code[SymbolCount];
  // The same for the byte symbols, bits and length apart: the loop over
  // plain bytes loads each instead of cutting it out of the entry.
  std::uint64_t byteBits[256];
  std::uint8_t byteLength[256];
  unsigned char* data;       // the region's start; positions count from it
  std::uint32_t position = 0;
  std::uint32_t end = 0;
  std::uint64_t bits = 0;
  unsigned count = 0;        // bits in the accumulator, below 56 between codes

  static std::uint32_t entry(const CodeTree& tree, int symbol) {
    const unsigned length = tree.length[static_cast<std::size_t>(symbol)];
    return (tree.bits[static_cast<std::size_t>(symbol)] & ((1u << length) - 1)) | (length << 16);
  }

  // The accumulator stored as one word at data + at; the position moves
  // over the whole bytes in it.
  static void storeWordAt(unsigned char* data, std::uint32_t& at, std::uint64_t& accumulator, unsigned& bitCount) {
    std::uint64_t word = accumulator;
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(data + at, &word, sizeof word);
    at += bitCount >> 3;
    accumulator >>= bitCount & ~7u;
    bitCount &= 7;
  }
  void storeWord() { storeWordAt(data, position, bits, count); }

  // Every whole byte out of the accumulator.
  bool drain() {
    if (position + 8 <= end) {
      storeWord();
      return true;
    }
    while (count >= 8) {
      if (position >= end && !flush()) return false;
      data[position++] = static_cast<unsigned char>(bits);
      bits >>= 8;
      count -= 8;
    }
    return true;
  }

  bool flush() {
    out.setPosition(data + position);
    if (!out.flush()) return false;
    position = static_cast<std::uint32_t>(out.position() - data);
    return true;
  }

  bool put(std::uint32_t codeEntry) {
    bits |= static_cast<std::uint64_t>(codeEntry & 0xFFFF) << count;
    count += codeEntry >> 16;
    return count < 40 || drain();
  }

  // The pair codes, and how a plain stretch uses them: not yet (Bytes),
  // a pair then a byte per store (PairByte: at most 48 bits on top of 7),
  // or, when no byte's code is longer than 14 bits, two pairs per store
  // (TwoPairs: at most 56 on top of 7).
  enum class Shape { Bytes, PairByte, TwoPairs };
  PairCodes* pairs = nullptr;
  Shape shape = Shape::Bytes;
  std::uint32_t plainSeen = 0;   // plain bytes sent before the pair codes are built
  // A pass with this many plain bytes sent is taken to be long: building
  // the pair codes costs about as much as sending a few thousand bytes.
  static constexpr std::uint32_t PairsAfter = 1u << 16;
  static constexpr unsigned LongestForTwoPairs = 14;

  void buildPairs() {
    unsigned longest = 0;
    for (unsigned s = 0; s < 256; ++s) longest = byteLength[s] > longest ? byteLength[s] : longest;
    for (unsigned second = 0; second < 256; ++second) {
      for (unsigned first = 0; first < 256; ++first) {
        const std::size_t at = first | second << 8;
        pairs->bits[at] = static_cast<std::uint32_t>(byteBits[first] | byteBits[second] << byteLength[first]);
        pairs->length[at] = static_cast<std::uint8_t>(byteLength[first] + byteLength[second]);
      }
    }
    shape = longest <= LongestForTwoPairs ? Shape::TwoPairs : Shape::PairByte;
  }

  static unsigned pairAt(const unsigned char* at) { return at[0] | static_cast<unsigned>(at[1]) << 8; }

  // The stores of a plain stretch while a whole word fits the region; each
  // store takes Step bytes, and the codes of a store are joined apart from
  // the accumulator, so that each store waits on the one before only for
  // one shift and one add.
  template <Shape How>
  void storeStretch(const unsigned char*& at, std::uint32_t& n) {
    constexpr std::uint32_t Step = How == Shape::TwoPairs ? 4 : 3;
    std::uint64_t b = bits;
    unsigned c = count;
    std::uint32_t p = position;
    const std::uint32_t room = end >= 8 ? end - 8 : 0;
    while (n >= Step && p <= room) {
      std::uint64_t joined;
      unsigned length;
      if constexpr (How == Shape::Bytes) {
        const unsigned s0 = at[0], s1 = at[1], s2 = at[2];
        const unsigned to1 = byteLength[s0];
        const unsigned to2 = to1 + byteLength[s1];
        joined = byteBits[s0] | byteBits[s1] << to1 | byteBits[s2] << to2;
        length = to2 + byteLength[s2];
      } else if constexpr (How == Shape::PairByte) {
        const unsigned q0 = pairAt(at), s2 = at[2];
        const unsigned to2 = pairs->length[q0];
        joined = pairs->bits[q0] | byteBits[s2] << to2;
        length = to2 + byteLength[s2];
      } else {
        const unsigned q0 = pairAt(at), q1 = pairAt(at + 2);
        const unsigned to2 = pairs->length[q0];
        joined = pairs->bits[q0] | static_cast<std::uint64_t>(pairs->bits[q1]) << to2;
        length = to2 + pairs->length[q1];
      }
      at += Step;
      n -= Step;
      b |= joined << c;
      c += length;
      storeWordAt(data, p, b, c);
    }
    bits = b;
    count = c;
    position = p;
  }

  bool plain(const unsigned char* at, std::uint32_t n) {
    if (count >= 8 && !drain()) return false;
    if (shape == Shape::Bytes && pairs != nullptr) {
      plainSeen += n < PairsAfter ? n : PairsAfter;
      if (plainSeen >= PairsAfter) buildPairs();
    }
    for (;;) {
      switch (shape) {
        case Shape::Bytes: storeStretch<Shape::Bytes>(at, n); break;
        case Shape::PairByte: storeStretch<Shape::PairByte>(at, n); break;
        case Shape::TwoPairs: storeStretch<Shape::TwoPairs>(at, n); break;
      }
      if (n == 0) return true;
      // Near the end of the region, or fewer bytes left than a store takes.
      const std::uint32_t slow = n < 3 ? n : 3;
      for (std::uint32_t k = 0; k < slow; ++k) {
        if (!put(code[*at++])) return false;
      }
      n -= slow;
      if (n == 0) return true;
      if (count >= 8 && !drain()) return false;
    }
  }

  bool run(unsigned byte, std::uint64_t n) {
    if (byte == RepeatMarker) {
      // Each 0x90 is a group of its own: 0x90 0x00.
      for (; n > 0; --n) {
        if (!put(code[RepeatMarker]) || !put(code[0])) return false;
      }
      return true;
    }
    // Groups of 255, then the rest: b, b b, or b 0x90 k.
    for (; n >= LongestRun; n -= LongestRun) {
      if (!put(code[byte]) || !put(code[RepeatMarker]) || !put(code[LongestRun])) return false;
    }
    if (n == 0) return true;
    if (!put(code[byte])) return false;
    if (n == 1) return true;
    if (n == 2) return put(code[byte]);
    return put(code[RepeatMarker]) && put(code[n]);
  }

  // The end code, then what finishPending sends.
  bool finish() { return put(code[EndSymbol]) && finishPending(); }

  // The whole bytes left, then the last part byte with 0 in the bits above.
  bool finishPending() {
    if (!drain()) return false;
    while (count > 0) {
      if (position >= end && !flush()) return false;
      data[position++] = static_cast<unsigned char>(bits);
      bits >>= 8;
      count = count >= 8 ? count - 8 : 0;
    }
    return true;
  }
};

}  // namespace

// The bit stream straight into the output region, as nextPackedByte would
// hand it out a byte at a time, flushing each time the region is full.
bool SqEncoder::encodeBody(ByteInput& source, ByteOutput& out, std::string_view name) {
  if (!writeHeader(out, name)) return false;
  CodeWriter writer(out);
  writer.pairs = &pairs_;
  for (int s = 0; s < SymbolCount; ++s) writer.code[s] = CodeWriter::entry(tree, s);
  for (int s = 0; s < 256; ++s) {
    writer.byteBits[s] = writer.code[s] & 0xFFFF;
    writer.byteLength[s] = static_cast<std::uint8_t>(writer.code[s] >> 16);
  }
  // The code bits still pending from nextPackedByte go first. A stream
  // already complete (the end code sent) gives no more bytes.
  Packer& packer = packer_;
  writer.bits = packer.pending & ((1u << packer.pendingCount) - 1);
  writer.count = static_cast<unsigned>(packer.pendingCount);
  const std::uint16_t headerSum = runs.checksum();
  runs.reset(source);
  bool written;
  if (packer.symbol == EndSymbol) {
    written = writer.finishPending();
  } else {
    written = runscan::scanSource(runs, writer) && writer.finish();
    runs.end(headerSum);   // the scan sums no bytes: the stage ends with the sum the header holds
  }
  packer.symbol = EndSymbol;
  packer.pending = 0;
  packer.pendingCount = 0;
  if (!written) return false;
  out.setPosition(writer.data + writer.position);
  return out.flush();
}

}  // namespace codecs
