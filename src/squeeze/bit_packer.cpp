// The second pass of the squeeze encoder: the file header with the node
// table, then the codes of the run-coded symbols packed into bytes, least
// significant bit first, ending with the code of EndSymbol.
#include <bit>
#include <cstring>

#include "fileops/transfer_buffer.h"
#include "squeeze/code_tree.h"
#include "squeeze/run_scan.h"
#include "squeeze/squeeze_encoder.h"

namespace {

struct Packer {
  int symbol = 0;              // the symbol whose code is being sent
  std::uint16_t pending = 0;   // its code bits not yet sent, next bit lowest
  int pendingCount = 0;
};
Packer packer;
// A flush of the header failed: only a copy buffer too small to hold the
// header in its output region ever flushes there.
bool headerFlushFailed = false;

void putOutputByte(unsigned value) {
  if (transfer.outputPosition >= transfer.outputEnd && !flushOutput()) headerFlushFailed = true;
  transfer.data[transfer.outputPosition++] = static_cast<unsigned char>(value);
}

void putOutputWord(unsigned value) {
  putOutputByte(value & 0xFF);
  putOutputByte((value >> 8) & 0xFF);
}

// A child of a merged node as the table stores it: a leaf becomes
// -(symbol + 1); a merged node becomes its entry, counted down from the
// root, which is entry 0.
std::int16_t storedChild(int child) {
  if (child < FirstMergedNode) return static_cast<std::int16_t>(-(child + 1));
  return static_cast<std::int16_t>(treeRoot - child);
}

}  // namespace

void resetPacker() {
  packer = Packer{};
}

// The header goes into the output region unflushed; a region smaller than
// the largest header (a short copy buffer) is flushed as it fills instead of
// being overrun.
void writeSqHeader(std::string_view name) {
  putOutputWord(SqMagic);
  putOutputWord(runChecksum());
  if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
  for (char c : name) {
    if (c == '\0') break;
    putOutputByte(static_cast<unsigned char>(c));
  }
  putOutputByte(0);
  int nodeCount = treeRoot >= FirstMergedNode ? treeRoot - (FirstMergedNode - 1) : 0;
  putOutputWord(static_cast<unsigned>(nodeCount));
  for (int i = 0; i < nodeCount; ++i) {
    const TreeNode& node = codeTree[treeRoot - i];
    putOutputWord(static_cast<std::uint16_t>(storedChild(node.left)));
    putOutputWord(static_cast<std::uint16_t>(storedChild(node.right)));
  }
}

int nextPackedByte() {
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
    int symbol = nextRunSymbol();
    packer.symbol = symbol < 0 ? EndSymbol : symbol;
    packer.pending = codeBits[packer.symbol];
    packer.pendingCount = codeLength[packer.symbol];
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
  static constexpr unsigned LongestRun = 255;

  std::uint32_t code[SymbolCount];
  unsigned char* data = transfer.data;
  std::uint32_t position = 0;
  std::uint32_t end = 0;
  std::uint64_t bits = 0;
  unsigned count = 0;        // bits in the accumulator, below 56 between codes

  static std::uint32_t entry(int symbol) {
    const unsigned length = codeLength[symbol];
    return (codeBits[symbol] & ((1u << length) - 1)) | (length << 16);
  }

  void storeWord() {
    std::uint64_t word = bits;
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(data + position, &word, sizeof word);
    position += count >> 3;
    bits >>= count & ~7u;
    count &= 7;
  }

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
    transfer.outputPosition = position;
    if (!flushOutput()) return false;
    position = transfer.outputPosition;
    return true;
  }

  bool put(std::uint32_t codeEntry) {
    bits |= static_cast<std::uint64_t>(codeEntry & 0xFFFF) << count;
    count += codeEntry >> 16;
    return count < 40 || drain();
  }

  bool plain(const unsigned char* at, std::uint32_t n) {
    if (count >= 8 && !drain()) return false;
    for (;;) {
      // Three codes of at most 16 bits each on top of at most 7 fit.
      std::uint64_t b = bits;
      unsigned c = count;
      std::uint32_t p = position;
      const std::uint32_t room = end >= 8 ? end - 8 : 0;
      while (n >= 3 && p <= room) {
        const std::uint32_t e0 = code[at[0]];
        const std::uint32_t e1 = code[at[1]];
        const std::uint32_t e2 = code[at[2]];
        at += 3;
        n -= 3;
        b |= static_cast<std::uint64_t>(e0 & 0xFFFF) << c;
        c += e0 >> 16;
        b |= static_cast<std::uint64_t>(e1 & 0xFFFF) << c;
        c += e1 >> 16;
        b |= static_cast<std::uint64_t>(e2 & 0xFFFF) << c;
        c += e2 >> 16;
        std::uint64_t word = b;
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        std::memcpy(data + p, &word, sizeof word);
        p += c >> 3;
        b >>= c & ~7u;
        c &= 7;
      }
      bits = b;
      count = c;
      position = p;
      if (n == 0) return true;
      // Near the end of the region, or fewer than three bytes left.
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
int encodeBody(dos::Handle out, std::string_view name) {
  transfer.outputHandle = out;
  headerFlushFailed = false;
  writeSqHeader(name);
  if (headerFlushFailed) return 2;
  resetRunEncoder();
  CodeWriter writer;
  for (int s = 0; s < SymbolCount; ++s) writer.code[s] = CodeWriter::entry(s);
  writer.position = transfer.outputPosition;
  writer.end = transfer.outputEnd;
  // The code bits still pending from nextPackedByte go first. A stream
  // already complete (the end code sent) gives no more bytes.
  writer.bits = packer.pending & ((1u << packer.pendingCount) - 1);
  writer.count = static_cast<unsigned>(packer.pendingCount);
  bool written = packer.symbol == EndSymbol ? writer.finishPending()
                                            : runscan::scanSource(writer) && writer.finish();
  packer.symbol = EndSymbol;
  packer.pending = 0;
  packer.pendingCount = 0;
  if (!written) return 2;
  transfer.outputPosition = writer.position;
  return flushOutput() ? 0 : 2;
}
