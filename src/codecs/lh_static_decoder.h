// LhStaticDecoder: LZH -lh4-, -lh5-, -lh6- and -lh7- members, LZSS with
// static Huffman codes sent per block; the four differ in window size and
// in the number of position codes only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/bit_reader.h"
#include "codecs/byte_input.h"
#include "codecs/prefix_code.h"
#include "codecs/sliding_window.h"

namespace codecs {

enum class LhMethod { Lh4, Lh5, Lh6, Lh7 };

struct LhMethodShape {
  std::size_t window;
  int positionCodes;  // NP
  int positionCountBits;
};
constexpr LhMethodShape lhMethodShape(LhMethod method) {
  switch (method) {
    case LhMethod::Lh4: return {4096, 14, 4};
    case LhMethod::Lh5: return {8192, 14, 4};
    case LhMethod::Lh6: return {32768, 16, 5};
    case LhMethod::Lh7: return {65536, 17, 5};
  }
  return {8192, 14, 4};
}

inline constexpr int LhLiteralSymbols = 510;  // 256 bytes, lengths 3 to 256
inline constexpr int LhLengthSymbols = 19;    // the code of the code lengths
inline constexpr int LhMostPositionCodes = 17;

// InputEnded: the packed data ran out before the stated length. The others
// are damage: a code table that is over-full, too long or names a symbol
// beyond its set (or a block of no symbols), bits that match no code.
enum class LhFault { None, InputEnded, BadTable, BadCode };

class LhStaticDecoder {
 public:
  // Starts a member of `length` unpacked bytes; input holds its packed
  // bytes and no more.
  void reset(ByteInput& input, std::uint64_t length, LhMethod method);
  // Up to room bytes into out; fewer only at the stated length or a fault.
  std::size_t read(unsigned char* out, std::size_t room);
  bool done() const { return remaining_ == 0; }
  LhFault fault() const { return fault_; }

 private:
  template <typename Code>
  bool readLengthList(Code& code, int symbols, int countBits, bool zeroRun);
  bool readLiteralCode();
  bool readBlock();
  void fail(LhFault fault) {
    if (fault_ == LhFault::None) fault_ = fault;
  }

  PrefixCode<LhLiteralSymbols, 10, BitOrder::MsbFirst> literals_;
  PrefixCode<LhLengthSymbols, 7, BitOrder::MsbFirst> lengthCode_;
  PrefixCode<LhMostPositionCodes, 8, BitOrder::MsbFirst> positions_;
  std::array<std::uint8_t, LhLiteralSymbols> lengths_{};
  SlidingWindow<65536> window_;
  MsbBitReader bits_;
  LhMethodShape shape_{};
  std::uint32_t blockLeft_ = 0;
  std::uint64_t remaining_ = 0;
  LhFault fault_ = LhFault::None;
};

}  // namespace codecs
