// The names-only FCB search of the tree walk: the same entries in the same
// order as the full search with attribute 16h, the same directory bits and
// link marks, nothing else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos.h"
#include "platform/host_tree.h"

namespace {

using platform_test::HostTree;

constexpr char AllNames[12] = "???????????";

std::string describe(const dos::DirEntry& entry) {
  std::string text = entry.dosName;
  if ((entry.attributes & dos::AttrDirectory) != 0) text += "/";
  if (entry.isLink) text += "@";
  return text;
}

TEST(NameWalk, SameEntriesAsTheFullSearch) {
  HostTree tree;
  tree.dir("sub");
  tree.file("sub/b.txt", "bb");
  tree.file("sub/A.TXT", "a");
  tree.file("sub/.hidden", "h");
  tree.file("sub/My Notes.text", "n");
  tree.dir("sub/inner");
  tree.link("sub/to-inner", "inner");
  tree.link("sub/to-file", "b.txt");
  tree.link("sub/dangling", "nowhere");
  dos::configureDrives("C=" + tree.root());
  for (const char* dir : {"\\", "\\SUB"}) {
    SCOPED_TRACE(dir);
    ASSERT_TRUE(dos::changeDirectory(dir));
    dos::FcbSearch search;
    dos::DirEntry found;
    std::string full;
    for (bool ok = dos::fcbFindFirst(search, AllNames, 0x16, found); ok; ok = dos::fcbFindNext(search, found)) {
      full += describe(found) + " ";
    }
    std::string names;
    for (bool ok = dos::fcbFindFirstName(search, found); ok; ok = dos::fcbFindNextName(search, found)) {
      names += describe(found) + " ";
      EXPECT_EQ(found.attributes & ~dos::AttrDirectory, 0) << found.dosName;
      EXPECT_EQ(found.size, 0u) << found.dosName;
    }
    EXPECT_EQ(names, full);
    EXPECT_FALSE(full.empty());
  }
}

}  // namespace
