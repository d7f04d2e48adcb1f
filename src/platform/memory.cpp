// Memory blocks (48h, 49h). The memory on offer is a budget: by default
// the record store and a full copy buffer with some room to spare; the
// test hook VORDEL_MEMORY (bytes) sets another, so that the answers for
// short memory can be seen.
#include <array>
#include <cstdlib>

#include "platform/memory.h"

namespace dos {

namespace {

constexpr std::uint32_t ParagraphSize = 16;
constexpr std::uint64_t RecordStoreBytes = 65536;
constexpr std::uint64_t CopyBufferBytes = 65520;
constexpr std::uint64_t SpareBytes = 4096;
constexpr std::uint64_t DefaultOffer = RecordStoreBytes + CopyBufferBytes + SpareBytes;

struct Block {
  void* address = nullptr;
  std::uint64_t bytes = 0;
};
std::array<Block, 16> blocks;

std::uint64_t memoryOnOffer() {
  const char* text = std::getenv("VORDEL_MEMORY");
  if (text == nullptr || *text == '\0') return DefaultOffer;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  return *end == '\0' ? value : DefaultOffer;
}

std::uint64_t bytesInUse() {
  std::uint64_t used = 0;
  for (const Block& block : blocks) used += block.bytes;
  return used;
}

}  // namespace

void* allocateMemory(std::uint32_t paragraphs, std::uint32_t* largest) {
  const std::uint64_t offer = memoryOnOffer();
  const std::uint64_t used = bytesInUse();
  const std::uint64_t free = offer > used ? offer - used : 0;
  const std::uint64_t wanted = static_cast<std::uint64_t>(paragraphs) * ParagraphSize;
  Block* slot = nullptr;
  for (Block& block : blocks) {
    if (block.address == nullptr) {
      slot = &block;
      break;
    }
  }
  if (wanted <= free && slot != nullptr) {
    // At least one byte, so that a block of no paragraphs is still a block.
    void* address = std::calloc(wanted > 0 ? wanted : 1, 1);
    if (address != nullptr) {
      *slot = Block{address, wanted};
      return address;
    }
  }
  if (largest != nullptr) *largest = slot == nullptr ? 0 : static_cast<std::uint32_t>(free / ParagraphSize);
  return nullptr;
}

void releaseMemory(void* block) {
  if (block == nullptr) return;
  for (Block& entry : blocks) {
    if (entry.address == block) {
      std::free(block);
      entry = Block{};
      return;
    }
  }
}

}  // namespace dos
