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

std::string nameAt(int slot) {
  FileEntry entry;
  getRecord(slot, entry);
  return std::string(entry.name.data(), 8);
}

class CatalogueStore : public spine::CatalogueTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CatalogueStore, EveryFieldSurvivesEverySlot) {
  open(GetParam());
  EXPECT_EQ(storeInExpandedMemory(), GetParam());
  for (int slot = 0; slot < StoreSlots; ++slot) {
    storeCursor = slot;
    putRecord(recordFor(slot));
  }
  // Read in an order that jumps between pages, so that a stale mapping shows.
  const int order[] = {600, 0, 511, 512, 255, 256, 1023, 767, 768, 1, 600};
  for (int slot : order) {
    FileEntry entry;
    getRecord(slot, entry);
    EXPECT_EQ(storeCursor, slot);
    expectSame(entry, recordFor(slot), slot);
  }
}

TEST_P(CatalogueStore, PutRecordWritesTheSlotLastRead) {
  open(GetParam());
  for (int slot : {10, 300}) {
    storeCursor = slot;
    putRecord(recordFor(slot));
  }
  FileEntry entry;
  getRecord(300, entry);
  FileEntry other;
  getRecord(10, other);   // moves the cursor back to 10
  getRecord(300, entry);
  entry.tagState = 1;
  putRecord(entry);
  getRecord(10, other);
  expectSame(other, recordFor(10), 10);
  getRecord(300, other);
  EXPECT_EQ(other.tagState, 1);
}

TEST_P(CatalogueStore, SortAndMovesKeepEveryRecordInPlace) {
  open(GetParam());
  // Slot i holds record 1023 - i: the sort must reverse the whole store,
  // moving records across every page edge.
  for (int slot = 0; slot < StoreSlots; ++slot) {
    storeCursor = slot;
    putRecord(recordFor(StoreSlots - 1 - slot));
  }
  sortCatalogue(StoreSlots);
  for (int slot = 0; slot < StoreSlots; ++slot) {
    FileEntry entry;
    getRecord(slot, entry);
    expectSame(entry, recordFor(slot), slot);
    if (HasFailure()) return;
  }
  // The zoom's parking move and its way back.
  moveRecords(896, 0, 128);
  EXPECT_EQ(nameAt(896), "R0000   ");
  EXPECT_EQ(nameAt(1023), "R0127   ");
  moveRecords(0, 896, 128);
  EXPECT_EQ(nameAt(127), "R0127   ");
  // Closing the gap of a removed entry: an overlapping move downwards.
  moveRecords(254, 255, 10);
  EXPECT_EQ(nameAt(254), "R0255   ");
  EXPECT_EQ(nameAt(255), "R0256   ");   // across the page edge
  EXPECT_EQ(nameAt(263), "R0264   ");
  EXPECT_EQ(nameAt(264), "R0264   ");
}

TEST_P(CatalogueStore, CompareIsUnsignedOverNameAndExtension) {
  open(GetParam());
  auto put = [](int slot, const char* key) {
    FileEntry entry{};
    std::memcpy(entry.name.data(), key, 8);
    std::memcpy(entry.ext.data(), key + 8, 3);
    entry.size = slot;   // not part of the key
    storeCursor = slot;
    putRecord(entry);
  };
  put(0, "ABC        ");
  put(1, "\xC1" "BC        ");   // bit 7 set sorts after every plain character
  put(300, "ABC     TXT");
  put(700, "ABC        ");
  EXPECT_LT(compareRecords(0, 1), 0);
  EXPECT_LT(compareRecords(0, 300), 0);
  EXPECT_GT(compareRecords(300, 0), 0);
  EXPECT_EQ(compareRecords(0, 700), 0);
  swapRecords(1, 700);
  EXPECT_EQ(nameAt(1), "ABC     ");
  EXPECT_EQ(nameAt(700), "\xC1" "BC     ");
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
      storeCursor = slot;
      putRecord(entry);
    }
    sortCatalogue(count);
    std::vector<std::string> want = keys;
    std::sort(want.begin(), want.end(), [](const std::string& a, const std::string& b) {
      return std::memcmp(a.data(), b.data(), 11) < 0;   // memcmp compares unsigned bytes
    });
    for (int slot = 0; slot < count; ++slot) {
      FileEntry entry;
      getRecord(slot, entry);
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
    EXPECT_EQ(copyBufferSize, c.bufferSize);
    EXPECT_NE(transfer.data, nullptr);
    // The shell escape's release and the new request.
    closeStore(false);
    EXPECT_EQ(transfer.data, nullptr);
    openStore(false);
    EXPECT_EQ(copyBufferSize, c.bufferSize);
    closeStore(true);
  }
}

}  // namespace
