// Directory searches: the FCB search order and attribute filter (11h,
// 12h), FCB delete (13h), find first by path (4Eh), and the name parse
// (29h).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/host_tree.h"

namespace {

using platform_test::HostTree;

// Exercises searches by mask and attribute, deletion by mask, lookup by path and name parsing. The
// fixture builds a small host tree, maps it as drive C and makes SUB current, because the FCB
// calls work in the current directory. Its listing helper runs a whole search and joins the names,
// so order and filter are compared as one string. FCB masks are eleven characters, eight of name
// and three of extension, padded with blanks and without a dot; the twelfth byte here is the
// terminator.
constexpr char AllNames[12] = "???????????";

class Searches : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.dir("sub");
    tree.file("sub/b.txt", "bb");
    tree.file("sub/A.TXT", "a");
    tree.file("sub/.hidden", "h");
    tree.dir("sub/inner");
    tree.file("sub/notes.doc", "n");
    tree.file("sub/locked.txt", "l");
    // Mode 0444 makes this the read-only file that the delete test expects to survive.
    chmod(tree.path("sub/locked.txt").c_str(), 0444);
    dos::configureDrives("C=" + tree.root());
    // The drive has to be mapped before this, since SUB is looked up on it.
    ASSERT_TRUE(dos::changeDirectory("SUB"));
  }

  // The names an FCB search returns, in order, joined with blanks.
  static std::string listing(const char* mask, std::uint8_t attr) {
    dos::FcbSearch search;
    dos::DirEntry found;
    std::string names;
    for (bool ok = dos::fcbFindFirst(search, mask, attr, found); ok; ok = dos::fcbFindNext(search, found)) {
      names += (names.empty() ? "" : " ") + found.dosName;
    }
    return names;
  }

  HostTree tree;
};

TEST_F(Searches, OrderAndAttributeFilter) {
  const struct {
    // Attribute bits widen a search: 02h adds the hidden file, 10h adds directories with "." and
    // "..", and 16h is 10h + 04h + 02h. Plain files appear in every row. HIDDEN~1 comes ahead of
    // A.TXT, which fits the order of the host names (".hidden" first) and not that of the short
    // names.
    std::uint8_t attr;
    const char* expected;
  } cases[] = {
      {0x00, "A.TXT B.TXT LOCKED.TXT NOTES.DOC"},
      {0x02, "HIDDEN~1 A.TXT B.TXT LOCKED.TXT NOTES.DOC"},
      {0x10, ". .. A.TXT B.TXT INNER LOCKED.TXT NOTES.DOC"},
      {0x16, ". .. HIDDEN~1 A.TXT B.TXT INNER LOCKED.TXT NOTES.DOC"},
  };
  // Without the cast the attribute would be printed as a character instead of a number.
  for (const auto& c : cases) EXPECT_EQ(listing(AllNames, c.attr), c.expected) << static_cast<int>(c.attr);
}

TEST_F(Searches, EntriesCarryTheirFcbNameAndFacts) {
  dos::FcbSearch search;
  dos::DirEntry found;
  ASSERT_TRUE(dos::fcbFindFirst(search, "B       TXT", 0, found));
  EXPECT_EQ(std::string(found.name, 11), "B       TXT");
  EXPECT_EQ(found.size, 2u);
  EXPECT_EQ(found.attributes, dos::AttrArchive);
  EXPECT_FALSE(found.isLink);
  EXPECT_FALSE(dos::fcbFindNext(search, found));

  ASSERT_TRUE(dos::fcbFindFirst(search, "???????????", 0x10, found));
  EXPECT_EQ(std::string(found.name, 11), ".          ");
  EXPECT_EQ(found.attributes, dos::AttrDirectory);
}

TEST_F(Searches, MasksMatchPositionByPosition) {
  EXPECT_EQ(listing("????????TXT", 0x16), "A.TXT B.TXT LOCKED.TXT");
  // Blanks in positions 2 to 8 demand a one-character name, so ".." and INNER drop out while the
  // extension is free.
  EXPECT_EQ(listing("?       ???", 0x16), ". A.TXT B.TXT");   // "." is one character too
  EXPECT_EQ(listing("NOTES   DOC", 0), "NOTES.DOC");
  // A blank extension matches only an entry without one, so NOTES.DOC is not found.
  EXPECT_EQ(listing("NOTES      ", 0), "");
}

// Find next reads each entry's facts when it comes to it, in the directory
// of find first, even after the current directory has moved on (the disk
// search walks a tree with one search).
TEST_F(Searches, FindNextStaysInTheDirectoryOfFindFirst) {
  dos::FcbSearch search;
  dos::DirEntry found;
  ASSERT_TRUE(dos::setAttributes("NOTES.DOC", dos::AttrArchive | dos::AttrHidden));
  ASSERT_TRUE(dos::fcbFindFirst(search, "????????TXT", 0, found));
  EXPECT_EQ(found.dosName, "A.TXT");
  ASSERT_TRUE(dos::changeDirectory("INNER"));
  std::string rest;
  while (dos::fcbFindNext(search, found)) rest += found.dosName + "=" + std::to_string(found.size) + " ";
  // The sizes 2 and 1 are those of the files in SUB, although INNER is current by now.
  EXPECT_EQ(rest, "B.TXT=2 LOCKED.TXT=1 ");
  // A new search does use the current directory: INNER is empty and shows only its dot entries.
  EXPECT_EQ(listing(AllNames, 0x10), ". ..");
  ASSERT_TRUE(dos::changeDirectory(".."));
  EXPECT_EQ(listing("NOTES   DOC", 0), "");   // hidden by its stored attribute
  EXPECT_EQ(listing("NOTES   DOC", 0x02), "NOTES.DOC");
}

TEST_F(Searches, DriveRootListsNoDotEntries) {
  ASSERT_TRUE(dos::changeDirectory("\\"));
  EXPECT_EQ(listing(AllNames, 0x16), "SUB");
}

TEST_F(Searches, LinksAreMarked) {
  tree.link("sub/to-inner", "inner");
  tree.link("sub/dangling", "nowhere");
  dos::FcbSearch search;
  dos::DirEntry found;
  // A link to a directory counts as a directory, so the search asks for it with 10h. The dangling
  // link below is found with attribute 0 and reports size 0.
  ASSERT_TRUE(dos::fcbFindFirst(search, "TO-INNER   ", 0x10, found));
  EXPECT_TRUE(found.isLink);
  EXPECT_EQ(found.attributes, dos::AttrDirectory);
  ASSERT_TRUE(dos::fcbFindFirst(search, "DANGLING   ", 0, found));
  EXPECT_TRUE(found.isLink);
  EXPECT_EQ(found.size, 0u);
}

TEST_F(Searches, FcbDeleteKeepsReadOnlyFilesAndDirectories) {
  // True means that something was deleted, even though the read-only file and the directory were
  // passed over.
  EXPECT_TRUE(dos::fcbDelete(AllNames, 0x00));
  EXPECT_EQ(tree.names("sub"), ".hidden|inner|locked.txt");   // hidden only when asked for
  // The directory bit in 16h does not make inner deletable; only .hidden goes this time.
  EXPECT_TRUE(dos::fcbDelete(AllNames, 0x16));
  EXPECT_EQ(tree.names("sub"), "inner|locked.txt");
  EXPECT_FALSE(dos::fcbDelete(AllNames, 0x16));             // nothing left it may delete
}

TEST_F(Searches, FindFirstByPath) {
  dos::DirEntry found;
  ASSERT_TRUE(dos::findFirstPath("b.txt", 0, found));
  EXPECT_EQ(found.dosName, "B.TXT");
  ASSERT_TRUE(dos::findFirstPath("\\SUB\\*.DOC", 0, found));
  EXPECT_EQ(found.dosName, "NOTES.DOC");
  // FFF7h has every bit set but 08h, so hidden entries and directories qualify, and the first
  // match in SUB is its "." entry.
  ASSERT_TRUE(dos::findFirstPath("C:*.*", 0xFFF7, found));
  EXPECT_EQ(found.dosName, ".");
  // A final ".." is matched as an entry of INNER and is not resolved to the parent directory.
  ASSERT_TRUE(dos::findFirstPath("INNER\\..", 0xFFF7, found));
  EXPECT_EQ(found.dosName, "..");
  ASSERT_TRUE(dos::findFirstPath("\\sub", 0xFFF7, found));
  EXPECT_EQ(found.attributes, dos::AttrDirectory);

  EXPECT_FALSE(dos::findFirstPath("HIDDEN~1", 0, found));   // hidden, not asked for
  EXPECT_TRUE(dos::findFirstPath("HIDDEN~1", 0xFFF7, found));
  EXPECT_FALSE(dos::findFirstPath("INNER", 0, found));      // a directory, not asked for
  // A path that ends in a backslash leaves no last name to look for, so it fails even though the
  // directory exists.
  EXPECT_FALSE(dos::findFirstPath("\\SUB\\", 0xFFF7, found));
  EXPECT_FALSE(dos::findFirstPath("C:\\", 0xFFF7, found));
  EXPECT_FALSE(dos::findFirstPath("\\.", 0xFFF7, found));   // the root has no "." entry
  EXPECT_FALSE(dos::findFirstPath("MISSING\\B.TXT", 0xFFF7, found));
  EXPECT_FALSE(dos::findFirstPath("*.XYZ", 0xFFF7, found));
}

TEST(ParseFileName, FcbFormStatusAndLength) {
  dos::configureDrives("C=/");
  const struct {
    const char* text;
    // 0 is a plain name, 1 a name with wildcards and FFh a drive that is not available; only C is
    // configured, so Q: gives FFh, yet the name after it is still parsed.
    int status;
    // Letters count from 1, so C is 3 and Q is 17; 0 means that no drive letter was given.
    int drive;
    // A star fills the rest of its field with question marks, so in "a*b.c?d" the b is lost and
    // the name becomes A and seven question marks.
    const char* name;
    // Counts the characters read, not those kept: "verylongname.extension" is cut to 8 + 3 but
    // consumes 12 + 1 + 9 = 22. Parsing stops at a backslash or blank, so "sub\file.c" consumes 3.
    std::size_t consumed;
  } cases[] = {
      {"foo.txt", 0, 0, "FOO     TXT", 7},
      {"*.*", 1, 0, "???????????", 3},
      {"a*b.c?d", 1, 0, "A???????C?D", 7},
      {"c:readme", 0, 3, "README     ", 8},
      {"Q:readme", 0xFF, 17, "README     ", 8},
      {"1:x", 0xFF, 0, "X          ", 3},
      {"verylongname.extension", 0, 0, "VERYLONGEXT", 22},
      {"sub\\file.c", 0, 0, "SUB        ", 3},
      {"name.ext more", 0, 0, "NAME    EXT", 8},
      {" lead", 0, 0, "           ", 0},
      {"", 0, 0, "           ", 0},
      {"..", 0, 0, "           ", 1},
      {"\xe9t\xe9.txt", 0, 0, "\xe9T\xe9     TXT", 7},
  };
  for (const auto& c : cases) {
    const dos::ParsedName parsed = dos::parseFileName(c.text);
    EXPECT_EQ(parsed.status, c.status) << c.text;
    EXPECT_EQ(parsed.drive, c.drive) << c.text;
    EXPECT_EQ(std::string(parsed.name, 11), c.name) << c.text;
    EXPECT_EQ(parsed.consumed, c.consumed) << c.text;
  }
}

}  // namespace
