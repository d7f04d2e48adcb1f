// SqEncoder: the squeeze encoder. Its stages are the run-length stage
// (RunEncoder: source bytes in, run-coded symbols out, with the 16-bit
// checksum of every byte read), the code tree (CodeTree: the counts of the
// 257 symbols, their scaling and a Huffman code of at most 16 bits) and the
// bit packer (the header with the node table, then the codes packed into
// bytes, least significant bit first, ending with the code of EndSymbol).
//
// A squeeze is two passes over the source: count (the first pass), then
// buildCode, then the second pass from the source's start, either all at
// once (encodeBody) or a byte at a time (writeHeader, nextPackedByte).
// Both bulk passes scan the input window a stretch at a time (run_scan.h);
// the symbol-at-a-time stages give the same symbols and checksum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "codecs/byte_input.h"
#include "codecs/byte_output.h"
#include "codecs/sq_symbols.h"

namespace codecs {

//   b (not 0x90) repeated k times, 3 <= k <= 255   ->  b 0x90 k
//   b b                                            ->  b b
//   0x90                                           ->  0x90 0x00
//
// A 0x90 never starts a run, and a run longer than 255 is cut at 255: the
// 256th equal byte goes out on its own and starts a new count.
class RunEncoder {
 public:
  static constexpr int EndOfSource = -1;

  // State Start, checksum 0, reading the source from input.
  void reset(ByteInput& input);
  // The next run-coded symbol 0..255, or EndOfSource at the end of the
  // source (and at every call after it).
  int next();
  std::uint16_t checksum() const { return checksum_; }
  // True while the stage waits for the first byte of a group with nothing
  // held back: the bulk scan can start there.
  bool atStart() const { return state_ == State::Start; }
  // The state next is left in once it has answered the end; checksum is
  // the sum of every byte read.
  void end(std::uint16_t checksum);
  ByteInput& input() { return *input_; }

 private:
  //   Start         waiting for the first byte of a group
  //   AfterByte     a byte went out; the next ones may repeat it
  //   PendingByte   a pair or a run went out; the byte that ended it is next
  //   PendingCount  a run's marker went out; its count is next
  enum class State { Start, AfterByte, PendingByte, PendingCount };

  int readSourceByte();

  ByteInput* input_ = nullptr;
  State state_ = State::Start;
  int last_ = EndOfSource;      // the byte sent last, or the end
  int count_ = 0;               // the length of the run being sent
  int next_ = EndOfSource;      // the byte read last, not yet sent
  std::uint16_t checksum_ = 0;
};

inline constexpr int TreeNodes = 513;        // 257 leaves, then 256 merged nodes
inline constexpr int FirstMergedNode = SymbolCount;
inline constexpr std::int16_t NoChild = -1;
inline constexpr std::uint16_t WeightCap = 65535;

struct TreeNode {
  std::uint16_t weight = 0;   // a leaf's count, or the sum of the subtrees (wrapping)
  std::uint16_t depth = 0;    // 0 for a leaf, 1 + the deeper child otherwise
  std::int16_t left = NoChild;
  std::int16_t right = NoChild;
};

// The code tree and the steps that build it, each of which can be driven
// on its own.
class CodeTree {
 public:
  std::array<TreeNode, TreeNodes> nodes{};
  std::array<std::uint8_t, SymbolCount> length{};   // 0..16
  std::array<std::uint16_t, SymbolCount> bits{};    // bit i: branch at depth i
  int root = 0;

  // Every node back to weight 0, depth 0 and no children.
  void reset() { nodes.fill(TreeNode{}); }
  // The counting step: reads the source to its end through the run-length
  // stage and adds 1 to the leaf weight of each symbol, stopping at 65,535.
  // From the stage's start state the input is scanned in bulk, with the
  // same symbols, checksum and refills.
  void count(RunEncoder& runs);
  // Scales the leaf weights so that their sum fits under ceiling (16-bit,
  // wrapping arithmetic); answers the divisor used (1 when nothing changed).
  unsigned scaleWeights(unsigned ceiling);
  // The heap over a list of node indexes: lighter (then shallower) nodes rise.
  bool ordersAfter(int a, int b) const;
  void siftDown(std::int16_t* list, int top, int bottom) const;
  void heapify(std::int16_t* list, int n) const;
  // Merges the two lightest nodes until one is left; sets root.
  void build(std::int16_t* list, int n);
  // Walks the tree from node at depth, giving each leaf its code; false
  // when a code would be longer than 16 bits. Clear length first.
  bool assignCodes(int depth, int node);
  // After the counting: the code, scaled until it fits 16 bits; answers
  // the divisor of the weights.
  unsigned makeCode();

 private:
  // The code value of the walk in assignCodes: the branches taken from the
  // root down to the node being visited.
  std::uint16_t walkCode_ = 0;
  // The heap of the analysis: at most one index per symbol.
  std::array<std::int16_t, SymbolCount> heapList_{};
};

// The codes of every two bytes in a row, the first byte's code in the low
// bits: a long plain stretch of the bulk second pass takes one look-up per
// two bytes. The pass builds them once the source shows it is long enough
// to pay for that; until then they hold nothing.
struct PairCodes {
  static constexpr std::size_t Size = 65536;
  std::array<std::uint32_t, Size> bits;
  std::array<std::uint8_t, Size> length;
};

class SqEncoder {
 public:
  RunEncoder runs;
  CodeTree tree;

  // The first pass: the tree reset, then every symbol of the source (read
  // through runs, which the caller has reset) counted, and the end symbol.
  void count();
  // The code of the counts; answers the predicted squeezed size in bytes
  // and readies the packer.
  std::int32_t buildCode();

  // The second pass, after runs is reset to the source's start. The
  // header: magic, checksum (of the first pass), the name (without a
  // drive) and the node table; false when a flush of it failed.
  bool writeHeader(ByteOutput& out, std::string_view name);
  // The packed stream a byte at a time: 0..255, or -1 when it is complete.
  int nextPackedByte();
  // No code bits pending, current symbol 0.
  void resetPacker() { packer_ = Packer{}; }
  // The header (with the checksum runs has when the call begins), then,
  // runs reset to source, the bit stream straight into out as
  // nextPackedByte would hand it out (going on from any code bits it left
  // pending), the region flushed each time it is full and once at the end.
  // The second pass sums no bytes: runs ends it with the checksum the
  // header holds. False when a flush failed.
  bool encodeBody(ByteInput& source, ByteOutput& out, std::string_view name);

 private:
  struct Packer {
    int symbol = 0;              // the symbol whose code is being sent
    std::uint16_t pending = 0;   // its code bits not yet sent, next bit lowest
    int pendingCount = 0;
  };
  Packer packer_;
  PairCodes pairs_;
};

}  // namespace codecs
