// The arithmetic of J: absolute and relative answers, the wrap-around by
// the remainder, and the single wrap of a step back.
#include <gtest/gtest.h>

#include "shell/dispatcher.h"

namespace {

struct JumpCase {
  int fromEntry;      // 1-based, as shown
  const char* answer;
  int toEntry;
};

TEST(ShellJump, WorkedExamplesWithTenEntries) {
  const JumpCase cases[] = {
      {1, "3", 3},
      {1, "0", 10},
      {1, "15", 5},
      {8, "+4", 2},
      {5, "-12", 3},
      {5, "-15", 5},   // a step back wraps past entry 1 once at most
      {4, "abc", 10},  // no digits read as 0
      {5, "-3", 2},    // a leading minus is always relative
      {1, "25", 5},
      {3, "  7", 7},   // leading blanks are skipped
      {3, "7x9", 7},   // digits end at the first non-digit
      {10, "+1", 1},
      {2, "+ 3", 5},   // blanks after the sign are skipped too
      {1, "10", 10},
      {6, "-0", 6},
      {1, "65537", 1}, // the value is taken as a 16-bit number: 65537 is 1
  };
  for (const JumpCase& c : cases) {
    EXPECT_EQ(jumpTarget(c.fromEntry - 1, 10, c.answer) + 1, c.toEntry)
        << "answer \"" << c.answer << "\" from entry " << c.fromEntry;
  }
}

TEST(ShellJump, OneEntryAndEmptyAnswer) {
  EXPECT_EQ(jumpTarget(0, 1, "5"), 0);
  EXPECT_EQ(jumpTarget(0, 1, "-1"), 0);
  EXPECT_EQ(jumpTarget(4, 10, ""), 4);
}

}  // namespace
