// The name routines that need no disk: entryName, matchMask, firstOf,
// lastOf, baseName, joinPath and baseNameIs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "catalogue/paths.h"

namespace {

// Checks the name helpers with tables of input and expected answer. Catalogue names are written as
// eleven characters, eight of name and three of extension, padded with blanks; entryOf copies them
// unchanged into a FileEntry, so one row can test both the raw and the entry overload. Such a
// literal needs all eleven characters, because the copies read that many. The path helpers take
// ordinary text instead.
FileEntry entryOf(const char* name11) {
  FileEntry entry{};
  std::memcpy(entry.name.data(), name11, 8);
  std::memcpy(entry.ext.data(), name11 + 8, 3);
  return entry;
}

TEST(CatalogueNames, EntryNameDropsBlanksAndBitSeven) {
  // \xC1 is 'A' with bit 7 set. Its literal is split there because a hex escape would otherwise
  // take the following B as another digit.
  const std::pair<const char*, const char*> cases[] = {
      {"README     ", "README"},
      {"A       B  ", "A.B"},
      {"COMMAND COM", "COMMAND.COM"},
      {"..         ", ".."},
      {".          ", "."},
      {"SUB        ", "SUB"},
      {"\xC1" "B      \xC3" "OM", "AB.COM"},   // attribute marks are not part of the name
      {"X        Y ", "X"},                   // a blank first extension character means no extension
  };
  for (const auto& [raw, text] : cases) {
    EXPECT_EQ(entryName(entryOf(raw)), text);
    EXPECT_EQ(entryName(raw), text);
  }
}

TEST(CatalogueNames, MatchMaskComparesAllElevenPositions) {
  struct MatchCase {
    const char* mask;
    const char* name;
    bool matches;
  };
  const MatchCase cases[] = {
      {"????????COM", "COMMAND COM", true},
      {"????????COM", "COMMAND    ", false},
      {"ABC        ", "ABC        ", true},
      {"ABC        ", "ABC     TXT", false},
      {"ABC        ", "ABCD       ", false},
      {"ABC?????   ", "ABCDEF     ", true},
      {"ABC?????   ", "ABCDEF  C  ", false},
      {"???????????", "..         ", true},
      {"A??????????", "\xC1" "X         ", true},   // bit 7 of the name is cleared first
      {"           ", "A          ", false},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(matchMask(c.mask, c.name), c.matches) << c.mask << " / " << c.name;
    EXPECT_EQ(matchMask(c.mask, entryOf(c.name)), c.matches) << c.mask << " / " << c.name;
  }
}

TEST(CatalogueNames, FirstOfTakesTheSetInOrder) {
  // The first character of the set that occurs answers, not the earliest one.
  EXPECT_EQ(firstOf("\\/:", "a/b\\c"), 3);
  // The question mark at 4 wins over the asterisk at 2 because it stands first in the set.
  EXPECT_EQ(firstOf("?*", "AB*C?"), 4);
  EXPECT_EQ(firstOf("?*", "ABC"), -1);
  EXPECT_EQ(firstOf("?*", ""), -1);
  // Positions count from 0: the colon is at 1, the slash at 4 and the last backslash at 6.
  EXPECT_EQ(lastOf("\\/:", "C:\\A/B\\C.TXT"), 6);
  EXPECT_EQ(lastOf("\\/:", "C:NAME"), 1);
  EXPECT_EQ(lastOf("\\/:", "NAME"), -1);
}

// The colon counts as a separator too, so "C:" and "SUB\\" both give an empty name.
TEST(CatalogueNames, BaseNameIsTheTextAfterTheLastSeparator) {
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\SUB\\FILE.TXT", "FILE.TXT"}, {"SUB/FILE", "FILE"}, {"C:FILE", "FILE"},
      {"FILE", "FILE"},                  {"SUB\\", ""},        {"C:", ""},
      {"", ""},
  };
  for (const auto& [path, base] : cases) EXPECT_EQ(baseName(path), base) << path;
}

// After "C:" a backslash would turn a path relative to the drive's current directory into one from
// its root.
TEST(CatalogueNames, JoinPathAddsABackslashOnlyWhenNeeded) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"C:", "NAME", "C:NAME"},          {"C:\\", "NAME", "C:\\NAME"}, {"SUB/", "NAME", "SUB/NAME"},
      {"C:\\SUB", "NAME", "C:\\SUB\\NAME"}, {"", "NAME", "NAME"},
  };
  for (const auto& [directory, name, joined] : cases) {
    // joinPath extends its first argument in place, so each row works on a copy.
    std::string path = directory;
    joinPath(path, name);
    EXPECT_EQ(path, joined);
  }
}

TEST(CatalogueNames, BaseNameIsUpperCasesThePathOnly) {
  EXPECT_TRUE(baseNameIs("FOO.TXT", "C:\\SUB\\foo.txt"));
  EXPECT_TRUE(baseNameIs("FOO.TXT", "Foo.Txt"));
  EXPECT_FALSE(baseNameIs("FOO.TX", "C:\\SUB\\foo.txt"));
  EXPECT_FALSE(baseNameIs("FOO.TXT", "C:\\SUB\\foo.txt2"));
  // The trailing backslash leaves an empty base name, which does not match.
  EXPECT_FALSE(baseNameIs("FOO.TXT", "foo.txt\\"));
  EXPECT_FALSE(baseNameIs("foo.txt", "foo.txt"));   // the name is expected in upper case
}

}  // namespace
