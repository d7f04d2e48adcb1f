// DistilledDecoder: ARC method 11, the distilled members of PAK archives.
// LZ77 over an 8 KB window: a Huffman tree stored at the start of the member
// codes literals, match lengths and the end; a fixed code gives the top of
// each distance, and plain bits its low part. One LSB-first bit stream.
//
// The stored tree is looked up ten bits at a time through a table built
// when it is read; deeper codes go on bit by bit. Pairs that point outside
// the tree, and walks deeper than it, are faults when a code reaches them.
//
// Past the member's first 4 KB (where the low bits of a distance stop
// growing) the common tokens go through a loop of their own over the input
// window: a wider table gives one or two literals, or a match's length and
// the top of its distance, in one lookup. Everything else (the end code,
// deep codes, damage, the ends of the window and of the area) is left to
// the token by token walk, so both give the same bytes and faults.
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

  // The wider table of the common tokens, each entry what the next
  // FastBits bits start with.
  static constexpr int FastBits = 12;
  // Matches longer than this go through the walk's copy.
  static constexpr std::size_t FastMatch = 255;
  enum class Token : std::uint8_t {
    Walk = 0,          // left to the walk
    OneLiteral = 1,    // first
    TwoLiterals = 2,   // first, then second
    Match = 3,         // a match of first bytes, its distance's top part second
    MatchLength = 4,   // a match of first bytes, its top part's code not within the bits
  };
  struct FastEntry {
    std::uint8_t length = 0;   // bits taken
    Token token = Token::Walk;
    std::uint8_t first = 0;
    std::uint8_t second = 0;
  };

  bool readTree();
  void buildTable();
  void buildFastTable();
  int symbol(LsbBitReader& bits);   // -1 at a fault
  // One token of the walk into [at, end); false when it ended the member
  // or was a fault.
  bool step(LsbBitReader& bits, unsigned char* out, unsigned char*& at, unsigned char* end);
  // The common tokens from at on, while the window and the area have room.
  void commonTokens(LsbBitReader& bits, unsigned char* out, unsigned char*& at, unsigned char* end);
  bool fail(DistilledFault fault);

  LsbBitReader bits_;
  std::array<std::uint16_t, MaxNodes> nodes_{};
  int nodeCount_ = 0;
  std::array<TableEntry, 1u << TableBits> table_{};
  // Built once a member gets past its first 4 KB: short members go without.
  std::array<FastEntry, 1u << FastBits> fast_{};
  bool fastBuilt_ = false;
  LzWindow<Window> window_;
  std::uint64_t left_ = 0;
  bool treeRead_ = false;
  bool finished_ = true;
  DistilledFault fault_ = DistilledFault::None;
};

}  // namespace codecs
