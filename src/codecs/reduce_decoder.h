// ReduceDecoder: ZIP methods 2 to 5 (reduced with factors 1 to 4): bytes
// coded against follower sets, expanded by a copy language into up to 4 KB
// back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/bit_reader.h"
#include "codecs/byte_input.h"
#include "codecs/sliding_window.h"

namespace codecs {

// InputEnded: the packed data ran out before the stated length. The others
// are damage: a follower set of more than 32 bytes, an index beyond its set.
enum class ReduceFault { None, InputEnded, BadFollowerSet, BadIndex };

class ReduceDecoder {
 public:
  // Starts a member of `length` unpacked bytes; input holds its packed
  // bytes and no more. factor is the method number less 1 (1 to 4).
  void reset(ByteInput& input, std::uint64_t length, int factor);
  // Up to room bytes into out; fewer only at the stated length or a fault.
  std::size_t read(unsigned char* out, std::size_t room);
  bool done() const { return remaining_ == 0; }
  ReduceFault fault() const { return fault_; }

 private:
  enum class Stage { Literal, Marker, ExtraLength, Distance };

  bool readFollowerSets();
  int nextByte();
  void fail(ReduceFault fault) {
    if (fault_ == ReduceFault::None) fault_ = fault;
  }

  std::array<std::array<std::uint8_t, 32>, 256> sets_{};
  std::array<std::uint8_t, 256> setSizes_{};
  std::array<std::uint8_t, 256> indexBits_{};
  SlidingWindow<4096> window_;
  LsbBitReader bits_;
  int factor_ = 1;
  bool setsRead_ = false;
  std::uint8_t last_ = 0;
  Stage stage_ = Stage::Literal;
  unsigned marker_ = 0;      // V, the byte after 90
  unsigned copyLength_ = 0;  // length less 3, while it is being read
  std::uint64_t remaining_ = 0;
  ReduceFault fault_ = ReduceFault::None;
};

}  // namespace codecs
