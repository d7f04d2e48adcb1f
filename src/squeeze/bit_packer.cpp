// The second pass of the squeeze encoder: the file header with the node
// table, then the codes of the run-coded symbols packed into bytes, least
// significant bit first, ending with the code of EndSymbol.
#include <cstring>

#include "fileops/transfer_buffer.h"
#include "squeeze/code_tree.h"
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

// The bit stream straight into the output region: the codes gather in a
// 64-bit accumulator and go out a byte at a time, as nextPackedByte would
// hand them out, flushing each time the region is full.
int encodeBody(dos::Handle out, std::string_view name) {
  transfer.outputHandle = out;
  headerFlushFailed = false;
  writeSqHeader(name);
  if (headerFlushFailed) return 2;
  resetRunEncoder();
  unsigned char* const data = transfer.data;
  const std::uint32_t end = transfer.outputEnd;
  std::uint32_t position = transfer.outputPosition;
  // A stream already complete (the end code sent) gives no more bytes.
  bool more = !(packer.symbol == EndSymbol && packer.pendingCount == 0);
  std::uint64_t bits = packer.pending & ((1u << packer.pendingCount) - 1);
  int count = packer.pendingCount;
  while (more) {
    if (packer.symbol == EndSymbol) {
      more = false;
    } else {
      int symbol = nextRunSymbol();
      packer.symbol = symbol < 0 ? EndSymbol : symbol;
      // Only the code's own bits: a symbol the first pass never saw has
      // length 0 and sends nothing.
      unsigned length = codeLength[packer.symbol];
      bits |= static_cast<std::uint64_t>(codeBits[packer.symbol] & ((1u << length) - 1)) << count;
      count += static_cast<int>(length);
    }
    // Whole bytes, then at the end the last part byte with 0 above.
    while (count >= 8 || (!more && count > 0)) {
      if (position >= end) {
        transfer.outputPosition = position;
        if (!flushOutput()) return 2;
        position = transfer.outputPosition;
      }
      data[position++] = static_cast<unsigned char>(bits & 0xFF);
      bits >>= 8;
      count = count >= 8 ? count - 8 : 0;
    }
  }
  packer.pending = 0;
  packer.pendingCount = 0;
  transfer.outputPosition = position;
  return flushOutput() ? 0 : 2;
}
