// StaticLzwDecoder: fixed 12-bit codes over a 4096-slot hashed string table
// (ARC methods 5, 6 and 7).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/byte_input.h"

namespace codecs {

enum class StaticLzwFault { None, StringTooLong };

class StaticLzwDecoder {
 public:
  // Old hash for methods 5 and 6, new hash for 7; the packed bytes come
  // from input.
  void reset(int method, ByteInput& input);
  // The next decoded byte, or EndOfInput at the end of the input or at a
  // fault (then fault() says which).
  unsigned get();
  // Up to room decoded bytes into out; fewer only at the end or a fault.
  std::size_t read(unsigned char* out, std::size_t room);
  StaticLzwFault fault() const { return fault_; }
  // The slot holding the pair, or -1 (for tests of the placement rule).
  int slotOf(int predecessor, int follower) const;

 private:
  static constexpr int TableSlots = 4096;
  // The longest string the table can hold is 3841 bytes, one more in the
  // pending-string case; anything longer comes from damaged data.
  static constexpr int StackBytes = 4096;

  struct Slot {
    std::uint8_t used;
    std::uint8_t follower;
    std::uint16_t next;         // collision chain, 0 = end
    std::uint16_t predecessor;  // NoPredecessor for a root
  };

  int homeSlot(std::uint16_t predecessor, std::uint8_t follower) const;
  void placeEntry(std::uint16_t predecessor, std::uint8_t follower);
  bool readCode(int& code);
  bool push(std::uint8_t byte);

  std::array<Slot, TableSlots> table_{};
  std::array<std::uint8_t, StackBytes> stack_{};   // filled upward; the top is delivered first
  int stackTop_ = 0;
  int additionsLeft_ = 0;
  std::uint16_t holder_ = 0xFFFF;
  std::uint16_t previous_ = 0;
  std::uint8_t firstByte_ = 0;
  bool firstCall_ = true;
  bool newHash_ = false;
  StaticLzwFault fault_ = StaticLzwFault::None;
  ByteInput* input_ = nullptr;
};

}  // namespace codecs
