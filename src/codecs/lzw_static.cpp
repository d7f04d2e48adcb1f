// StaticLzwDecoder: the 12-bit LZW of methods 5, 6 and 7.
//
// The string table is the packer's own hash table: a code is the slot
// number the packer placed its string in. The decoder places every new
// entry by the same rule and in the same order, so that its slots agree
// with the packer's. The table never resets; after 3840 additions (4096
// slots less the 256 roots) it stays as it is.
#include "codecs/lzw_static.h"

namespace codecs {

namespace {

constexpr int SlotMask = 4096 - 1;
constexpr int RootCount = 256;
constexpr std::uint16_t NoPredecessor = 0xFFFF;
constexpr std::uint16_t HolderEmpty = 0xFFFF;
constexpr int ProbeStep = 101;

}  // namespace

// Old hash (methods 5, 6): the middle bits of the square of (p + f) with bit
// 11 set. New hash (method 7): a multiplication, modulo 65536.
int StaticLzwDecoder::homeSlot(std::uint16_t predecessor, std::uint8_t follower) const {
  const auto sum = static_cast<std::uint16_t>(predecessor + follower);
  if (newHash_) return static_cast<std::uint16_t>(sum * 15073u) & SlotMask;
  const std::uint32_t v = sum | 0x0800u;
  return static_cast<int>((v * v) >> 6) & SlotMask;
}

// The packer's placement: the home slot when it is free; otherwise the end
// of its collision chain links to the first free slot found by stepping up
// from 101 slots past that end.
void StaticLzwDecoder::placeEntry(std::uint16_t predecessor, std::uint8_t follower) {
  int slot = homeSlot(predecessor, follower);
  if (table_[slot].used) {
    int end = slot;
    while (table_[end].next != 0) end = table_[end].next;
    slot = (end + ProbeStep) & SlotMask;
    while (table_[slot].used) slot = (slot + 1) & SlotMask;
    table_[end].next = static_cast<std::uint16_t>(slot);
  }
  table_[slot] = Slot{1, follower, 0, predecessor};
}

// Twelve-bit codes, two to three bytes, high half first: b0 b1 b2 give
// b0:b1.high and b1.low:b2. The low half of a pair's middle byte waits in
// the holder.
bool StaticLzwDecoder::readCode(int& code) {
  const unsigned first = input_->get();
  if (first > 255) return false;
  if (holder_ == HolderEmpty) {
    const unsigned second = input_->get();
    if (second > 255) return false;
    code = static_cast<int>((first << 4) | (second >> 4));
    holder_ = static_cast<std::uint16_t>(second & 0x0F);
  } else {
    code = static_cast<int>((holder_ << 8) | first);
    holder_ = HolderEmpty;
  }
  return true;
}

bool StaticLzwDecoder::push(std::uint8_t byte) {
  if (stackTop_ >= StackBytes) {
    fault_ = StaticLzwFault::StringTooLong;
    return false;
  }
  stack_[static_cast<std::size_t>(stackTop_++)] = byte;
  return true;
}

void StaticLzwDecoder::reset(int method, ByteInput& input) {
  newHash_ = method == 7;
  input_ = &input;
  table_.fill(Slot{0, 0, 0, 0});
  for (int byte = 0; byte < RootCount; ++byte) placeEntry(NoPredecessor, static_cast<std::uint8_t>(byte));
  additionsLeft_ = TableSlots - RootCount;
  holder_ = HolderEmpty;
  stackTop_ = 0;
  firstCall_ = true;
  fault_ = StaticLzwFault::None;
}

unsigned StaticLzwDecoder::get() {
  if (fault_ != StaticLzwFault::None) return EndOfInput;
  if (firstCall_) {
    firstCall_ = false;
    int code;
    if (!readCode(code)) return EndOfInput;
    previous_ = static_cast<std::uint16_t>(code);
    firstByte_ = table_[code].follower;
    return firstByte_;
  }
  if (stackTop_ > 0) return stack_[static_cast<std::size_t>(--stackTop_)];

  int incoming;
  if (!readCode(incoming)) return EndOfInput;
  int code = incoming;
  // A free slot is the string the packer was still defining: the previous
  // string followed by its own first byte (the KwKwK case).
  if (!table_[code].used) {
    if (!push(firstByte_)) return EndOfInput;
    code = previous_;
  }
  while (table_[code].predecessor != NoPredecessor) {
    if (!push(table_[code].follower)) return EndOfInput;
    code = table_[code].predecessor;
  }
  firstByte_ = table_[code].follower;
  if (!push(firstByte_)) return EndOfInput;

  if (additionsLeft_ != 0) {
    placeEntry(previous_, firstByte_);
    --additionsLeft_;
  }
  previous_ = static_cast<std::uint16_t>(incoming);
  return stack_[static_cast<std::size_t>(--stackTop_)];
}

std::size_t StaticLzwDecoder::read(unsigned char* out, std::size_t room) { return readByteWise(*this, out, room); }

int StaticLzwDecoder::slotOf(int predecessor, int follower) const {
  for (int slot = 0; slot < TableSlots; ++slot) {
    const Slot& entry = table_[static_cast<std::size_t>(slot)];
    if (entry.used && entry.predecessor == predecessor && entry.follower == follower) return slot;
  }
  return -1;
}

}  // namespace codecs
