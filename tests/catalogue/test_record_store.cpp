// The record store in conventional and in expanded memory: every field of
// a record survives its slot, the page edges of expanded memory (256 slots
// a page) keep records apart, and the in-place operations see the whole
// store in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "catalogue/in_process.h"
#include "fileops/transfer_buffer.h"

namespace {

FileEntry recordFor(int slot) {
  FileEntry entry{};
  char name[12];
  std::snprintf(name, sizeof name, "R%04d   \xE9" "XT", slot);
  std::memcpy(entry.name.data(), name, 8);
  std::memcpy(entry.ext.data(), name + 8, 3);
  entry.attributes = static_cast<std::uint8_t>(slot & 0x37);
  entry.size = 0x7123456789LL + slot;   // beyond 32 bits
  entry.time = static_cast<std::uint16_t>(0xA000 + slot);
  entry.date = static_cast<std::uint16_t>(0x1000 + slot);
  entry.tagState = static_cast<std::uint8_t>(slot % 3);
  entry.method = static_cast<std::uint16_t>(0x0100 * (slot % 3) + slot % 10);   // ZIP methods take 16 bits
  entry.packedSize = 0xFFFFFF00u + static_cast<std::uint32_t>(slot % 256);
  entry.member = 0x80000000u + static_cast<std::uint32_t>(slot);
  entry.crc = 0xCBF40000u ^ static_cast<std::uint32_t>(slot);   // a ZIP member's CRC-32
  return entry;
}

void expectSame(const FileEntry& got, const FileEntry& want, int slot) {
  SCOPED_TRACE("slot " + std::to_string(slot));
  EXPECT_EQ(got.name, want.name);
  EXPECT_EQ(got.ext, want.ext);
  EXPECT_EQ(got.attributes, want.attributes);
  EXPECT_EQ(got.size, want.size);
  EXPECT_EQ(got.time, want.time);
  EXPECT_EQ(got.date, want.date);
  EXPECT_EQ(got.tagState, want.tagState);
  EXPECT_EQ(got.method, want.method);
  EXPECT_EQ(got.packedSize, want.packedSize);
  EXPECT_EQ(got.member, want.member);
  EXPECT_EQ(got.crc, want.crc);
}

std::string nameAt(RecordStore& store, int slot) {
  FileEntry entry;
  store.getRecord(slot, entry);
  return std::string(entry.name.data(), 8);
}

class CatalogueStore : public spine::CatalogueTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CatalogueStore, EveryFieldSurvivesEverySlot) {
  open(GetParam());
  EXPECT_EQ(store.storeInExpandedMemory(), GetParam());
  for (int slot = 0; slot < StoreSlots; ++slot) {
    store.storeCursor = slot;
    store.putRecord(recordFor(slot));
  }
  // Read in an order that jumps between pages, so that a stale mapping shows.
  const int order[] = {600, 0, 511, 512, 255, 256, 1023, 767, 768, 1, 600};
  for (int slot : order) {
    FileEntry entry;
    store.getRecord(slot, entry);
    EXPECT_EQ(store.storeCursor, slot);
    expectSame(entry, recordFor(slot), slot);
  }
}

TEST_P(CatalogueStore, PutRecordWritesTheSlotLastRead) {
  open(GetParam());
  for (int slot : {10, 300}) {
    store.storeCursor = slot;
    store.putRecord(recordFor(slot));
  }
  FileEntry entry;
  store.getRecord(300, entry);
  FileEntry other;
  store.getRecord(10, other);   // moves the cursor back to 10
  store.getRecord(300, entry);
  entry.tagState = 1;
  store.putRecord(entry);
  store.getRecord(10, other);
  expectSame(other, recordFor(10), 10);
  store.getRecord(300, other);
  EXPECT_EQ(other.tagState, 1);
}

TEST_P(CatalogueStore, SortAndMovesKeepEveryRecordInPlace) {
  open(GetParam());
  // Slot i holds record 1023 - i: the sort must reverse the whole store,
  // moving records across every page edge.
  for (int slot = 0; slot < StoreSlots; ++slot) {
    store.storeCursor = slot;
    store.putRecord(recordFor(StoreSlots - 1 - slot));
  }
  sortCatalogue(store, StoreSlots);
  for (int slot = 0; slot < StoreSlots; ++slot) {
    FileEntry entry;
    store.getRecord(slot, entry);
    expectSame(entry, recordFor(slot), slot);
    if (HasFailure()) return;
  }
  // The zoom's parking move and its way back.
  store.moveRecords(896, 0, 128);
  EXPECT_EQ(nameAt(store, 896), "R0000   ");
  EXPECT_EQ(nameAt(store, 1023), "R0127   ");
  store.moveRecords(0, 896, 128);
  EXPECT_EQ(nameAt(store, 127), "R0127   ");
  // Closing the gap of a removed entry: an overlapping move downwards.
  store.moveRecords(254, 255, 10);
  EXPECT_EQ(nameAt(store, 254), "R0255   ");
  EXPECT_EQ(nameAt(store, 255), "R0256   ");   // across the page edge
  EXPECT_EQ(nameAt(store, 263), "R0264   ");
  EXPECT_EQ(nameAt(store, 264), "R0264   ");
}

TEST_P(CatalogueStore, CompareIsUnsignedOverNameAndExtension) {
  open(GetParam());
  auto put = [this](int slot, const char* key) {
    FileEntry entry{};
    std::memcpy(entry.name.data(), key, 8);
    std::memcpy(entry.ext.data(), key + 8, 3);
    entry.size = slot;   // not part of the key
    store.storeCursor = slot;
    store.putRecord(entry);
  };
  put(0, "ABC        ");
  put(1, "\xC1" "BC        ");   // bit 7 set sorts after every plain character
  put(300, "ABC     TXT");
  put(700, "ABC        ");
  EXPECT_LT(store.compareRecords(0, 1), 0);
  EXPECT_LT(store.compareRecords(0, 300), 0);
  EXPECT_GT(store.compareRecords(300, 0), 0);
  EXPECT_EQ(store.compareRecords(0, 700), 0);
  store.swapRecords(1, 700);
  EXPECT_EQ(nameAt(store, 1), "ABC     ");
  EXPECT_EQ(nameAt(store, 700), "\xC1" "BC     ");
}

// The sort stops each chain walk at the first pair in order; whatever the
// starting order and count, the catalogue must come out exactly as fully
// sorted by the unsigned 11-byte key (the keys of a directory are unique).
TEST_P(CatalogueStore, SortGivesTheKeyOrderForAnyStartingOrder) {
  open(GetParam());
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int count : {0, 1, 2, 3, 4, 5, 13, 14, 40, 41, 364, 365, 1000, StoreSlots}) {
    SCOPED_TRACE("count " + std::to_string(count));
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
      char key[24];
      // Short and long names, blanks, bit-7 characters, shared prefixes.
      std::snprintf(key, sizeof key, "%c%c%-6d%c%c%c", "AB.\xC1"[next() % 4], "A B"[next() % 3], i,
                    "TXC "[next() % 4], 'X', "\x81Y"[next() % 2]);
      keys.emplace_back(key, 11);
    }
    for (int slot = 0; slot < count; ++slot) {
      FileEntry entry{};
      std::memcpy(entry.name.data(), keys[static_cast<std::size_t>(slot)].data(), 8);
      std::memcpy(entry.ext.data(), keys[static_cast<std::size_t>(slot)].data() + 8, 3);
      store.storeCursor = slot;
      store.putRecord(entry);
    }
    sortCatalogue(store, count);
    std::vector<std::string> want = keys;
    std::sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
      return std::memcmp(a.data(), b.data(), 11) < 0;   // memcmp compares unsigned bytes
    });
    for (int slot = 0; slot < count; ++slot) {
      FileEntry entry;
      store.getRecord(slot, entry);
      ASSERT_EQ(std::string(entry.name.data(), 8) + std::string(entry.ext.data(), 3),
                want[static_cast<std::size_t>(slot)])
          << "slot " << slot;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backing, CatalogueStore, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                           return param.param ? std::string("Expanded") : std::string("Conventional");
                         });

class CatalogueCopyBuffer : public spine::CatalogueTest {
 protected:
  void TearDown() override {
    ::unsetenv("VORDEL_MEMORY");
    CatalogueTest::TearDown();
  }
};

TEST_F(CatalogueCopyBuffer, TakesTheLargestBlockWhenShort) {
  struct MemoryCase {
    const char* offer;   // VORDEL_MEMORY; nullptr for the default
    bool ems;
    std::uint32_t bufferSize;
  };
  const MemoryCase cases[] = {
      {nullptr, false, 65520},
      {"105536", false, 40000},   // 40,000 bytes left after the record block
      {"105543", false, 40000},   // rounded down to whole paragraphs
      {"40008", true, 40000},     // the record block lies in expanded memory
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.offer ? c.offer : "default");
    if (c.offer) ::setenv("VORDEL_MEMORY", c.offer, 1);
    else ::unsetenv("VORDEL_MEMORY");
    open(c.ems);
    EXPECT_EQ(store.copyBufferSize, c.bufferSize);
    EXPECT_NE(store.transfer.data, nullptr);
    // The shell escape's release and the new request.
    store.closeStore(false);
    EXPECT_EQ(store.transfer.data, nullptr);
    store.openStore(false, false);
    EXPECT_EQ(store.copyBufferSize, c.bufferSize);
    store.closeStore(true);
  }
}

// A store is an object of its own: the records and the cursor of one are
// not another's, and a store that goes gives its memory back.
TEST_F(CatalogueCopyBuffer, EachStoreKeepsItsOwnRecordsAndCursor) {
  ::setenv("VORDEL_MEMORY", "300000", 1);   // room for two stores, not three
  open();
  {
    RecordStore other;
    other.openStore(true, false);
    EXPECT_EQ(other.copyBufferSize, 65520u);
    store.storeCursor = 5;
    store.putRecord(recordFor(5));
    other.storeCursor = 5;
    other.putRecord(recordFor(900));
    FileEntry entry;
    store.getRecord(7, entry);
    EXPECT_EQ(other.storeCursor, 5) << "a read of one store moved the other's cursor";
    other.getRecord(5, entry);
    expectSame(entry, recordFor(900), 5);
    store.getRecord(5, entry);
    expectSame(entry, recordFor(5), 5);
  }
  // The other store's record block is free again.
  void* block = dos::allocateMemory(4096, nullptr);
  EXPECT_NE(block, nullptr);
  dos::releaseMemory(block);
}

}  // namespace
