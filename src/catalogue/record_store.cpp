// The RecordStore: 1024 slots of 64 bytes (65,536 bytes), in expanded memory
// (four logical pages of 16 KB, 256 slots a page) or in one conventional
// block, and the copy buffer obtained and released with it.
//
// A record is written into its slot field by field, little-endian, at fixed
// offsets, so the store is plain memory of the block or the page frame:
//
//   0  name (8)        11 attributes     20 time          24 tagState
//   8  ext (3)         12 size (8)       22 date          25 method
//   26 packedSize (4)  30 member (4)     34 crc (2)       36..63 zero
#include "catalogue/record_store.h"

#include <cstring>

#include "console/errors.h"
#include "fileops/transfer_buffer.h"
#include "platform/dos.h"

namespace {

constexpr std::size_t SlotSize = 64;
constexpr std::size_t StoreBytes = SlotSize * StoreSlots;   // 65,536
constexpr std::uint32_t StoreParagraphs = StoreBytes / 16;  // 4096
constexpr std::uint16_t StorePages = StoreBytes / dos::EmsPageSize;   // 4
constexpr int SlotsPerPage = static_cast<int>(dos::EmsPageSize / SlotSize);   // 256
constexpr std::uint32_t CopyBufferParagraphs = 4095;   // 65,520 bytes
constexpr std::size_t KeyLength = 11;

static_assert(StorePages <= dos::EmsPhysicalPages);

enum Offset : std::size_t {
  NameAt = 0, ExtAt = 8, AttributesAt = 11, SizeAt = 12, TimeAt = 20, DateAt = 22,
  TagStateAt = 24, MethodAt = 25, PackedSizeAt = 26, MemberAt = 30, CrcAt = 34, MethodHighAt = 38, FieldsEnd = 39,
};

// Every expanded-memory call goes through here: busy (82h) is asked again,
// any other failure ends the program with error 22.
template <typename Call>
void emsCall(Call call) {
  for (;;) {
    std::uint8_t status = call();
    if (status == 0) return;
    if (status == 0x82) continue;
    fatal(Message::EmsError, static_cast<int>(status));
  }
}

template <typename T>
void store(unsigned char* slot, std::size_t at, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) slot[at + i] = static_cast<unsigned char>(static_cast<std::uint64_t>(value) >> (8 * i));
}

template <typename T>
T load(const unsigned char* slot, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<std::uint64_t>(slot[at + i]) << (8 * i);
  return static_cast<T>(value);
}

void encode(const FileEntry& entry, unsigned char* slot) {
  std::memcpy(slot + NameAt, entry.name.data(), 8);
  std::memcpy(slot + ExtAt, entry.ext.data(), 3);
  slot[AttributesAt] = entry.attributes;
  store(slot, SizeAt, entry.size);
  store(slot, TimeAt, entry.time);
  store(slot, DateAt, entry.date);
  slot[TagStateAt] = entry.tagState;
  slot[MethodAt] = static_cast<unsigned char>(entry.method & 0xFF);
  slot[MethodHighAt] = static_cast<unsigned char>(entry.method >> 8);
  store(slot, PackedSizeAt, entry.packedSize);
  store(slot, MemberAt, entry.member);
  store(slot, CrcAt, entry.crc);
  std::memset(slot + FieldsEnd, 0, SlotSize - FieldsEnd);
}

void decode(const unsigned char* slot, FileEntry& entry) {
  std::memcpy(entry.name.data(), slot + NameAt, 8);
  std::memcpy(entry.ext.data(), slot + ExtAt, 3);
  entry.attributes = slot[AttributesAt];
  entry.size = load<std::int64_t>(slot, SizeAt);
  entry.time = load<std::uint16_t>(slot, TimeAt);
  entry.date = load<std::uint16_t>(slot, DateAt);
  entry.tagState = slot[TagStateAt];
  entry.method = static_cast<std::uint16_t>(slot[MethodAt] | (slot[MethodHighAt] << 8));
  entry.packedSize = load<std::uint32_t>(slot, PackedSizeAt);
  entry.member = load<std::uint32_t>(slot, MemberAt);
  entry.crc = load<std::uint32_t>(slot, CrcAt);
}

}  // namespace

void RecordStore::mapPage(std::uint8_t physical, std::uint16_t logical) {
  emsCall([&] { return dos::emsMapPage(physical, logical, emsHandle_); });
}

// The slot for a single-record copy: its logical page goes into physical
// page 0 (and, as for page 0, page 1 into physical page 1).
unsigned char* RecordStore::slotForCopy(int index) {
  const std::size_t offset = SlotSize * static_cast<std::size_t>(index);
  if (!expandedInUse_) return conventionalStore_ + offset;
  const auto logical = static_cast<std::uint16_t>(index / SlotsPerPage);
  wholeStoreMapped_ = false;
  mapPage(0, logical);
  if (logical == 0) mapPage(1, 1);
  return dos::emsPhysicalPage(0) + offset % dos::EmsPageSize;
}

// The in-place operations see the whole store: logical page p in physical
// page p, for every page.
void RecordStore::mapWholeStore() {
  if (!expandedInUse_ || wholeStoreMapped_) return;
  for (std::uint16_t page = 0; page < StorePages; ++page) mapPage(static_cast<std::uint8_t>(page), page);
  wholeStoreMapped_ = true;
}

unsigned char* RecordStore::slotInPlace(int index) {
  const std::size_t offset = SlotSize * static_cast<std::size_t>(index);
  if (!expandedInUse_) return conventionalStore_ + offset;
  return dos::emsPhysicalPage(index / SlotsPerPage) + offset % dos::EmsPageSize;
}

bool RecordStore::openRecordBlock(bool concurrentDos) {
  expandedInUse_ = !concurrentDos && dos::emsDevicePresent();
  wholeStoreMapped_ = false;
  if (expandedInUse_) {
    emsCall([] { return dos::emsGetStatus(); });
    emsCall([this] { return dos::emsGetPageFrame(pageFrameSegment_); });
    emsCall([this] { return dos::emsAllocatePages(StorePages, emsHandle_); });
    // A fresh store holds blank records, as a fresh conventional block does.
    mapWholeStore();
    for (int page = 0; page < StorePages; ++page) std::memset(dos::emsPhysicalPage(page), 0, dos::EmsPageSize);
    return true;
  }
  std::uint32_t largest = 0;
  conventionalStore_ = static_cast<unsigned char*>(dos::allocateMemory(StoreParagraphs, &largest));
  if (conventionalStore_ != nullptr) std::memset(conventionalStore_, 0, StoreBytes);
  return conventionalStore_ != nullptr;
}

void RecordStore::openCopyBuffer() {
  if (copyBufferBlock_ != nullptr) dos::releaseMemory(copyBufferBlock_);
  std::uint32_t largest = 0;
  std::uint32_t paragraphs = CopyBufferParagraphs;
  copyBufferBlock_ = dos::allocateMemory(paragraphs, &largest);
  if (copyBufferBlock_ == nullptr && largest > 0) {
    paragraphs = largest < CopyBufferParagraphs ? largest : CopyBufferParagraphs;
    copyBufferBlock_ = dos::allocateMemory(paragraphs, &largest);
  }
  copyBufferSize = copyBufferBlock_ != nullptr ? paragraphs * 16 : 0;
  transfer.data = static_cast<unsigned char*>(copyBufferBlock_);
}

void RecordStore::openStore(bool first, bool concurrentDos) {
  bool haveRecords = storeOpen_;
  if (first && !storeOpen_) haveRecords = storeOpen_ = openRecordBlock(concurrentDos);
  openCopyBuffer();
  if (copyBufferSize == 0 || !haveRecords) fatal(Message::NotEnoughMemory);
}

void RecordStore::closeStore(bool final) {
  if (final && storeOpen_) {
    if (expandedInUse_) {
      emsCall([this] { return dos::emsDeallocatePages(emsHandle_); });
    } else {
      dos::releaseMemory(conventionalStore_);
      conventionalStore_ = nullptr;
    }
    storeOpen_ = false;
    expandedInUse_ = false;
    wholeStoreMapped_ = false;
  }
  if (copyBufferBlock_ != nullptr) dos::releaseMemory(copyBufferBlock_);
  copyBufferBlock_ = nullptr;
  transfer.data = nullptr;
  copyBufferSize = 0;
}

void RecordStore::getRecord(int index, FileEntry& entry) {
  storeCursor = index;
  decode(slotForCopy(index), entry);
}

void RecordStore::putRecord(const FileEntry& entry) { encode(entry, slotForCopy(storeCursor)); }

void RecordStore::moveRecords(int destination, int source, int count) {
  mapWholeStore();
  for (int i = 0; i < count; ++i) std::memmove(slotInPlace(destination + i), slotInPlace(source + i), SlotSize);
}

int RecordStore::compareRecords(int a, int b) {
  mapWholeStore();
  return std::memcmp(slotInPlace(a) + NameAt, slotInPlace(b) + NameAt, KeyLength);
}

void RecordStore::swapRecords(int a, int b) {
  mapWholeStore();
  unsigned char held[SlotSize];
  unsigned char* first = slotInPlace(a);
  unsigned char* second = slotInPlace(b);
  std::memcpy(held, first, SlotSize);
  std::memcpy(first, second, SlotSize);
  std::memcpy(second, held, SlotSize);
}

