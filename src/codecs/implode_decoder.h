// ImplodeDecoder: ZIP method 6 (imploded), LZ77 over a 4 KB or 8 KB window
// with two or three Shannon-Fano code tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/bit_reader.h"
#include "codecs/byte_input.h"
#include "codecs/prefix_code.h"
#include "codecs/sliding_window.h"

namespace codecs {

// InputEnded: the packed data ran out before the stated length. The others
// are damage: a code table whose counts do not add up (or over-fill the
// code space), bits that match no code.
enum class ImplodeFault { None, InputEnded, BadTable, BadCode };

class ImplodeDecoder {
 public:
  // bigWindow: flag bit 1 (8 KB, 7 plain distance bits); literalTable: flag
  // bit 2 (three tables, literals coded, shortest match 3).
  // Starts a member of `length` unpacked bytes; input holds its packed
  // bytes and no more.
  void reset(ByteInput& input, std::uint64_t length, bool bigWindow, bool literalTable);
  // Up to room bytes into out; fewer only at the stated length or a fault.
  // Bytes of out past those delivered may be overwritten.
  std::size_t read(unsigned char* out, std::size_t room);
  // The same, every byte through the window (the two forms give the same
  // bytes, and may be mixed within a member).
  std::size_t readWalked(unsigned char* out, std::size_t room);
  bool done() const { return remaining_ == 0; }
  ImplodeFault fault() const { return fault_; }

 private:
  template <typename Code>
  bool readTable(Code& code, int values);
  bool readTables();
  // A literal (length 0) or a match, the next symbol; false, with the
  // fault, at bits that match no code. InHand: the bits of the longest
  // symbol are known to be in hand, so none needs a test for more.
  struct Symbol {
    unsigned char literal = 0;
    std::size_t distance = 0;
    std::size_t length = 0;
  };
  template <bool InHand>
  bool nextSymbol(LsbBitReader& bits, Symbol& symbol);
  bool ready();
  std::size_t walk(unsigned char* out, std::size_t room);
  std::size_t commonSymbols(unsigned char* out, std::size_t written, std::size_t room);
  void fail(ImplodeFault fault) {
    if (fault_ == ImplodeFault::None) fault_ = fault;
  }

  PrefixCode<256, 9, BitOrder::LsbFirst> literals_;
  PrefixCode<64, 8, BitOrder::LsbFirst> lengths_;
  PrefixCode<64, 8, BitOrder::LsbFirst> distances_;
  std::array<std::uint8_t, 256> codeLengths_{};
  SlidingWindow<8192> window_;
  LsbBitReader bits_;
  bool bigWindow_ = false;
  bool literalTable_ = false;
  bool tablesRead_ = false;
  std::uint64_t remaining_ = 0;
  ImplodeFault fault_ = ImplodeFault::None;
};

// The walk and the block form decode symbols alike, each from its own copy
// of the bits: past the end of the input they read as zeros, which the
// walk then answers as the input ended.
template <bool InHand>
inline bool ImplodeDecoder::nextSymbol(LsbBitReader& bits, Symbol& symbol) {
  const int lowBits = bigWindow_ ? 7 : 6;
  auto take = [&bits](int n) -> std::uint32_t {
    if constexpr (!InHand) return bits.take(n);
    const std::uint32_t value = bits.peek(n);
    bits.drop(n);
    return value;
  };
  int value;
  if (take(1) == 1) {
    value = literalTable_ ? literals_.decode(bits) : static_cast<int>(take(8));
    symbol.literal = static_cast<unsigned char>(value);
    symbol.length = 0;
  } else {
    const std::size_t low = take(lowBits);
    const int high = distances_.decode(bits);
    value = high < 0 ? -1 : lengths_.decode(bits);
    symbol.distance = (static_cast<std::size_t>(high) << lowBits) + low + 1;
    symbol.length = static_cast<std::size_t>(value) + (literalTable_ ? 3 : 2);
    if (value == 63) symbol.length += take(8);
  }
  if (value >= 0) return true;
  fail(bits.endsWithin(LongestPrefixCode) ? ImplodeFault::InputEnded : ImplodeFault::BadCode);
  return false;
}

}  // namespace codecs
