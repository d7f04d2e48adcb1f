// SqDecoder: the unsqueeze decoder. It reads the SQ header (or, for an ARC
// member, only the node table), then decodes the bit stream through a
// lookup table built from the node table (codes of up to TableBits bits in
// one step, the rest bit by bit) and expands the run coding.
//
// Input is fetched as it was written, in pairs of bytes into a 16-bit bit
// buffer, and never earlier than the bit walk needs it: the bytes after the
// end code belong to the caller. A bit stream of odd length therefore has
// its last byte fetched together with the byte after it (the first byte of
// the trailer): the unsqueezing copy allows for that when it reads the
// trailer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/byte_input.h"
#include "codecs/sq_symbols.h"

namespace codecs {

enum class SqOpenFault {
  None,
  NotSqueezed,    // the magic is missing
  TooManyNodes,   // a node count above 257
  Truncated,      // a count of 0, or the input ended in the name or table
  NameTooLong,    // no NUL ends the stored name within 255 characters
};

class SqDecoder {
 public:
  // A squeezed file: magic, checksum, stored name, then the node table.
  SqOpenFault openFile(ByteInput& input) { return open(input, true); }
  // An ARC member of method 4: the node count and table only.
  SqOpenFault openMember(ByteInput& input) { return open(input, false); }

  // The next unsqueezed byte, or EndOfInput at the end of the stream.
  unsigned get();
  // The block form (unsqueeze_fast.cpp): the next bytes of get, up to room
  // of them, into out, with the same input read; fewer only when the stream
  // has ended.
  std::size_t read(unsigned char* out, std::size_t room);

  const char* storedName() const { return name_.data(); }
  std::uint16_t storedChecksum() const { return checksum_; }

  // The lookup table: for every pattern of the next TableBits bits (next
  // bit lowest), what the walk from the root makes of it. A walk that ends
  // within the pattern gives its symbol (or the end) and the bits it took;
  // one that does not gives the node reached after all TableBits bits.
  static constexpr int TableBits = 12;
  static constexpr unsigned TableSize = 1u << TableBits;
  enum class StepKind : std::uint8_t { Symbol, End, Node };
  struct TableEntry {
    std::int16_t value = 0;     // the symbol, or the node reached
    std::uint8_t length = 0;    // bits taken
    StepKind kind = StepKind::Node;   // length 0, node 0: all to the bit walk
  };
  // The block form's table over the same patterns: the one or two plain
  // bytes (not the run marker) that the next TableBits bits decode to, and
  // the bits they take; a count of 0 sends the pattern to the full table.
  // A single byte is stored twice, so second is always the last byte.
  struct LiteralEntry {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    std::uint8_t count = 0;
    std::uint8_t length = 0;
  };
  // The bit buffer as a caller holds it in locals while it decodes.
  struct BitState {
    std::uint32_t bits;   // next bit lowest; 0 above bitsLeft
    int bitsLeft;         // 0..27
  };

 private:
  SqOpenFault open(ByteInput& input, bool fileHeader);
  void clearTable();
  void fillEnding(unsigned pattern, int depth, int value);
  void fillFrom(int node, int depth, unsigned pattern);
  void fillLiterals();
  std::size_t readStretch(unsigned char* out, std::size_t room, std::size_t written);
  unsigned byteOrFill();
  unsigned wordOrFill();
  int nextSymbol();

  friend struct SqSteps;

  ByteInput* input_ = nullptr;
  std::array<char, SqNameArea> name_{};
  std::uint16_t checksum_ = 0;
  std::int16_t nodes_[MaxNodes][2] = {};   // left, right, as stored
  int nodeCount_ = 0;
  BitState bits_{0, 0};
  std::uint8_t repeat_ = 0;     // copies of the last byte still to deliver
  std::uint8_t last_ = 0;       // the last byte delivered
  bool tableBuilt_ = false;
  std::array<TableEntry, TableSize> table_{};
  std::array<LiteralEntry, TableSize> literals_{};
};

}  // namespace codecs
