// DistilledDecoder: ARC method 11, the distilled members of PAK archives.
// LZ77 over an 8 KB window: a Huffman tree stored at the start of the member
// codes literals, match lengths and the end; a fixed code gives the top of
// each distance, and plain bits its low part. One LSB-first bit stream.
//
// The stored tree is looked up ten bits at a time through a table built
// when it is read; deeper codes go on bit by bit. Pairs that point outside
// the tree, and walks deeper than it, are faults when a code reaches them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/bit_reader.h"
#include "codecs/byte_input.h"
#include "codecs/lz_window.h"

namespace codecs {

enum class DistilledFault {
  None,
  InputEnded,   // the data ended before the end code
  BadTree,      // a node count or node width out of range
  BadNode,      // a code that leads outside the tree or loops in it
};

class DistilledDecoder {
 public:
  static constexpr int MinNodes = 2;
  static constexpr int MaxNodes = 628;
  static constexpr int MaxNodeWidth = 16;
  static constexpr int EndSymbol = 256;
  static constexpr int LengthBias = 254;    // symbol 257 is a match of 3
  static constexpr std::uint64_t Window = 8192;

  void reset(ByteInput& input, std::uint64_t length);
  std::size_t read(unsigned char* out, std::size_t room);

  bool finished() const { return finished_; }
  DistilledFault fault() const { return fault_; }

 private:
  static constexpr int TableBits = 10;

  enum class Step : std::uint8_t { Leaf, Pair, Bad };
  struct TableEntry {
    std::uint16_t value = 0;   // the symbol, or the pair to go on from
    std::uint8_t length = 0;   // bits taken
    Step step = Step::Bad;
  };

  bool readTree();
  void buildTable();
  int symbol(LsbBitReader& bits);   // -1 at a fault
  bool fail(DistilledFault fault);

  LsbBitReader bits_;
  std::array<std::uint16_t, MaxNodes> nodes_{};
  int nodeCount_ = 0;
  std::array<TableEntry, 1u << TableBits> table_{};
  LzWindow<Window> window_;
  std::uint64_t left_ = 0;
  bool treeRead_ = false;
  bool finished_ = true;
  DistilledFault fault_ = DistilledFault::None;
};

}  // namespace codecs
