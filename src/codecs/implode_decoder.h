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
  std::size_t read(unsigned char* out, std::size_t room);
  bool done() const { return remaining_ == 0; }
  ImplodeFault fault() const { return fault_; }

 private:
  template <typename Code>
  bool readTable(Code& code, int values);
  bool readTables();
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

}  // namespace codecs
