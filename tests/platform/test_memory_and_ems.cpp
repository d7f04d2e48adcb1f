// Memory blocks on offer (48h, 49h) with the VORDEL_MEMORY cap, and the
// stand-in expanded memory manager with its busy and failure hooks.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/dos.h"
#include "platform/host_tree.h"
#include "platform/test_hooks.h"

namespace {

using platform_test::ScopedEnv;

// Checks conventional memory blocks and the expanded memory manager through the platform calls
// alone. Block sizes are counted in 16-byte paragraphs, and a refused request returns null and
// leaves the largest size still on offer in its second argument. The expanded memory tests share a
// fixture that resets the manager around each test; they allocate pages under a handle, map them
// into physical pages and compare bytes or status codes. Limits and faults come from environment
// settings that last for one scope.
TEST(MemoryBlocks, DefaultHoldsTheRecordStoreAndAFullCopyBuffer) {
  ScopedEnv cap("VORDEL_MEMORY", nullptr);
  std::uint32_t largest = 0;
  void* store = dos::allocateMemory(4096, &largest);     // 64 KB of records
  void* buffer = dos::allocateMemory(4095, &largest);    // 65,520 bytes
  EXPECT_NE(store, nullptr);
  EXPECT_NE(buffer, nullptr);
  EXPECT_EQ(dos::allocateMemory(4095, &largest), nullptr);
  EXPECT_LT(largest, 4095u);
  dos::releaseMemory(buffer);
  dos::releaseMemory(store);
}

TEST(MemoryBlocks, CapAnswersTheLargestBlockAndReleaseGivesItBack) {
  ScopedEnv cap("VORDEL_MEMORY", "100000");
  std::uint32_t largest = 0;
  void* store = dos::allocateMemory(4096, &largest);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(dos::allocateMemory(4095, &largest), nullptr);
  EXPECT_EQ(largest, (100000u - 65536u) / 16u);   // 2154 paragraphs
  void* buffer = dos::allocateMemory(largest, &largest);
  ASSERT_NE(buffer, nullptr);
  std::memset(buffer, 0xAB, (100000u - 65536u) / 16u * 16u);   // the whole block is ours
  EXPECT_EQ(dos::allocateMemory(1, &largest), nullptr);
  // The two blocks hold 4096 + 2154 = 6250 paragraphs, the whole cap, so not even one paragraph is
  // left.
  EXPECT_EQ(largest, 0u);
  dos::releaseMemory(buffer);
  dos::releaseMemory(store);
  // 6250 * 16 = 100,000, so this succeeds only if both releases gave back their full share.
  void* again = dos::allocateMemory(6250, &largest);   // all 100,000 bytes
  EXPECT_NE(again, nullptr);
  dos::releaseMemory(again);
}

class ExpandedMemory : public ::testing::Test {
 protected:
  void SetUp() override { dos::host::resetEmsManager(); }
  void TearDown() override { dos::host::resetEmsManager(); }
  // Being a member, the switch is set before SetUp runs and stays set until after TearDown.
  ScopedEnv ems{"VORDEL_EMS", "1"};
};

TEST(ExpandedMemoryAbsent, OnlyWithTheSwitch) {
  // The cast gives the list a single element type; a bare nullptr beside string literals would not
  // compile here. "yes" must leave the device absent just as "0" does.
  for (const char* value : {static_cast<const char*>(nullptr), "0", "yes"}) {
    ScopedEnv ems("VORDEL_EMS", value);
    EXPECT_FALSE(dos::emsDevicePresent()) << (value ? value : "unset");
  }
}

TEST_F(ExpandedMemory, PagesKeepTheirBytesAcrossMappings) {
  ASSERT_TRUE(dos::emsDevicePresent());
  std::uint16_t segment = 0, handle = 0;
  ASSERT_EQ(dos::emsGetStatus(), 0);
  ASSERT_EQ(dos::emsGetPageFrame(segment), 0);
  EXPECT_NE(segment, 0);
  ASSERT_EQ(dos::emsAllocatePages(4, handle), 0);

  for (std::uint16_t logical = 0; logical < 4; ++logical) {
    // All four logical pages pass through physical page 0 in turn, so each new mapping has to
    // preserve what was written to the page before it.
    ASSERT_EQ(dos::emsMapPage(0, logical, handle), 0);
    std::memset(dos::emsPhysicalPage(0), 'a' + logical, dos::EmsPageSize);
  }
  // Logical page 2 seen through physical page 3, page 1 through page 0.
  ASSERT_EQ(dos::emsMapPage(3, 2, handle), 0);
  ASSERT_EQ(dos::emsMapPage(0, 1, handle), 0);
  EXPECT_EQ(dos::emsPhysicalPage(3)[0], 'c');
  EXPECT_EQ(dos::emsPhysicalPage(3)[dos::EmsPageSize - 1], 'c');
  EXPECT_EQ(dos::emsPhysicalPage(0)[100], 'b');
  EXPECT_EQ(dos::emsPhysicalPage(4), nullptr);
  EXPECT_EQ(dos::emsDeallocatePages(handle), 0);
}

TEST_F(ExpandedMemory, ErrorsAsTheManagerReportsThem) {
  std::uint16_t handle = 0, other = 0;
  ASSERT_EQ(dos::emsAllocatePages(4, handle), 0);
  // Zero pages, more than the manager owns and more than are free each have their own status: 61
  // fits the total of 64, so it fails with 88h and not 87h.
  EXPECT_EQ(dos::emsAllocatePages(0, other), 0x89);
  EXPECT_EQ(dos::emsAllocatePages(1000, other), 0x87);
  EXPECT_EQ(dos::emsAllocatePages(61, other), 0x88);   // 60 of the 64 are left
  EXPECT_EQ(dos::emsMapPage(0, 4, handle), 0x8A);
  EXPECT_EQ(dos::emsMapPage(4, 0, handle), 0x8B);
  EXPECT_EQ(dos::emsMapPage(0, 0, 99), 0x83);
  EXPECT_EQ(dos::emsDeallocatePages(handle), 0);
  EXPECT_EQ(dos::emsDeallocatePages(handle), 0x83);
  EXPECT_EQ(dos::emsMapPage(0, 0, handle), 0x83);
}

TEST_F(ExpandedMemory, BusyHookAnswers82hForTheNextCalls) {
  ScopedEnv busy("VORDEL_EMS_BUSY", "2");
  // SetUp reset the manager before the busy count was set, so a second reset is needed here. The
  // count of 2 is then used up by the next two calls, whichever functions they are.
  dos::host::resetEmsManager();
  std::uint16_t segment = 0;
  EXPECT_EQ(dos::emsGetStatus(), 0x82);
  EXPECT_EQ(dos::emsGetPageFrame(segment), 0x82);
  EXPECT_EQ(dos::emsGetPageFrame(segment), 0);
  EXPECT_EQ(dos::emsGetStatus(), 0);
}

TEST_F(ExpandedMemory, FailHookMakesOneFunctionAnswerItsStatus) {
  // The setting is function:status in hex: 44h is the map call, which answers 8Ah although both
  // mappings are valid, while the other calls still succeed.
  ScopedEnv fail("VORDEL_EMS_FAIL", "44:8a");
  std::uint16_t handle = 0;
  ASSERT_EQ(dos::emsGetStatus(), 0);
  ASSERT_EQ(dos::emsAllocatePages(4, handle), 0);
  EXPECT_EQ(dos::emsMapPage(0, 0, handle), 0x8A);
  EXPECT_EQ(dos::emsMapPage(1, 1, handle), 0x8A);
  EXPECT_EQ(dos::emsDeallocatePages(handle), 0);
}

}  // namespace
