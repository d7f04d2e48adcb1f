// StaticLzwDecoder: the 12-bit LZW of methods 5, 6 and 7.
//
// The string table is the packer's own hash table: a code is the slot
// number the packer placed its string in. The decoder places every new
// entry by the same rule and in the same order, so that its slots agree
// with the packer's. The table never resets; after 3840 additions (4096
// slots less the 256 roots) it stays as it is.
#include "arc/lzw_static.h"

#include <array>
#include <cstdint>

#include "console/errors.h"

namespace {

constexpr int TableSlots = 4096;
constexpr int SlotMask = TableSlots - 1;
constexpr int RootCount = 256;
constexpr std::uint16_t NoPredecessor = 0xFFFF;
constexpr std::uint16_t HolderEmpty = 0xFFFF;
// The longest string the table can hold is 3841 bytes, one more in the
// pending-string case; anything longer comes from damaged data.
constexpr int StackBytes = 4096;
constexpr int ProbeStep = 101;

struct Slot {
  std::uint8_t used;
  std::uint8_t follower;
  std::uint16_t next;         // collision chain, 0 = end
  std::uint16_t predecessor;  // NoPredecessor for a root
};

struct StaticState {
  std::array<Slot, TableSlots> table;
  std::array<std::uint8_t, StackBytes> stack;   // filled upward; the top is delivered first
  int stackTop = 0;
  int additionsLeft = 0;
  std::uint16_t holder = HolderEmpty;
  std::uint16_t previous = 0;
  std::uint8_t firstByte = 0;
  bool firstCall = true;
  bool newHash = false;
  ByteSource input = nullptr;
};
StaticState s;

// Old hash (methods 5, 6): the middle bits of the square of (p + f) with bit
// 11 set. New hash (method 7): a multiplication, modulo 65536.
int homeSlot(std::uint16_t predecessor, std::uint8_t follower) {
  const auto sum = static_cast<std::uint16_t>(predecessor + follower);
  if (s.newHash) return static_cast<std::uint16_t>(sum * 15073u) & SlotMask;
  const std::uint32_t v = sum | 0x0800u;
  return static_cast<int>((v * v) >> 6) & SlotMask;
}

// The packer's placement: the home slot when it is free; otherwise the end
// of its collision chain links to the first free slot found by stepping up
// from 101 slots past that end.
void placeEntry(std::uint16_t predecessor, std::uint8_t follower) {
  int slot = homeSlot(predecessor, follower);
  if (s.table[slot].used) {
    int end = slot;
    while (s.table[end].next != 0) end = s.table[end].next;
    slot = (end + ProbeStep) & SlotMask;
    while (s.table[slot].used) slot = (slot + 1) & SlotMask;
    s.table[end].next = static_cast<std::uint16_t>(slot);
  }
  s.table[slot] = Slot{1, follower, 0, predecessor};
}

// Twelve-bit codes, two to three bytes, high half first: b0 b1 b2 give
// b0:b1.high and b1.low:b2. The low half of a pair's middle byte waits in
// the holder.
bool readCode(int& code) {
  const unsigned first = s.input();
  if (first > 255) return false;
  if (s.holder == HolderEmpty) {
    const unsigned second = s.input();
    if (second > 255) return false;
    code = static_cast<int>((first << 4) | (second >> 4));
    s.holder = static_cast<std::uint16_t>(second & 0x0F);
  } else {
    code = static_cast<int>((s.holder << 8) | first);
    s.holder = HolderEmpty;
  }
  return true;
}

void push(std::uint8_t byte) {
  if (s.stackTop >= StackBytes) {
    abandon(Message::NotEnoughMemory);
  }
  s.stack[static_cast<std::size_t>(s.stackTop++)] = byte;
}

}  // namespace

void initStaticLzw(int method, ByteSource input) {
  s.newHash = method == 7;
  s.input = input;
  s.table.fill(Slot{0, 0, 0, 0});
  for (int byte = 0; byte < RootCount; ++byte) placeEntry(NoPredecessor, static_cast<std::uint8_t>(byte));
  s.additionsLeft = TableSlots - RootCount;
  s.holder = HolderEmpty;
  s.stackTop = 0;
  s.firstCall = true;
}

unsigned staticLzwByte() {
  if (s.firstCall) {
    s.firstCall = false;
    int code;
    if (!readCode(code)) return EndMark;
    s.previous = static_cast<std::uint16_t>(code);
    s.firstByte = s.table[code].follower;
    return s.firstByte;
  }
  if (s.stackTop > 0) return s.stack[static_cast<std::size_t>(--s.stackTop)];

  int incoming;
  if (!readCode(incoming)) return EndMark;
  int code = incoming;
  // A free slot is the string the packer was still defining: the previous
  // string followed by its own first byte.
  if (!s.table[code].used) {
    push(s.firstByte);
    code = s.previous;
  }
  while (s.table[code].predecessor != NoPredecessor) {
    push(s.table[code].follower);
    code = s.table[code].predecessor;
  }
  s.firstByte = s.table[code].follower;
  push(s.firstByte);

  if (s.additionsLeft != 0) {
    placeEntry(s.previous, s.firstByte);
    --s.additionsLeft;
  }
  s.previous = static_cast<std::uint16_t>(incoming);
  return s.stack[static_cast<std::size_t>(--s.stackTop)];
}

int staticLzwSlotOf(int predecessor, int follower) {
  for (int slot = 0; slot < TableSlots; ++slot) {
    const Slot& entry = s.table[slot];
    if (entry.used && entry.predecessor == predecessor && entry.follower == follower) return slot;
  }
  return -1;
}
