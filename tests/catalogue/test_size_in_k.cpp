// sizeInK rounds a size up to whole units of 1 K or 2 K; the listing, the
// directory total and both tagged totals depend on it.
#include <gtest/gtest.h>

#include "catalogue/file_entry.h"

namespace {

struct SizeCase {
  std::int64_t size;
  std::int64_t oneK;
  std::int64_t twoK;
};

TEST(CatalogueSizeInK, RoundsUpToWholeUnits) {
  const SizeCase cases[] = {
      {0, 0, 0},
      {1, 1, 2},
      {1024, 1, 2},
      {1025, 2, 2},
      {2048, 2, 2},
      {2049, 3, 4},
      {3000, 3, 4},
      // Beyond 32 bits: a 5 GB file is neither wrapped nor cut.
      {5368709120LL, 5242880, 5242880},
      {5368709121LL, 5242881, 5242882},
  };
  for (const SizeCase& c : cases) {
    EXPECT_EQ(sizeInK(c.size, 1), c.oneK) << "size " << c.size;
    EXPECT_EQ(sizeInK(c.size, 2), c.twoK) << "size " << c.size;
  }
}

}  // namespace
