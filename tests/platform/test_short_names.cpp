// 8.3 names and aliases: which host names show as they are, how aliases
// are built, that they never take a valid name of their directory, and
// that a name once given keeps meaning the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/names83.h"
#include "platform/host_tree.h"

namespace {

using dos::names83::ShortNameTable;

std::string shortName(const ShortNameTable& table, const std::string& host) {
  const std::string_view name = table.find(host);
  return name.empty() ? "<none>" : std::string(name);
}

struct AloneCase {
  const char* host;
  const char* expected;
};

// Each name alone in its directory.
const AloneCase AloneCases[] = {
    {"readme.txt", "README.TXT"},
    {"Makefile", "MAKEFILE"},
    {"a", "A"},
    {"x-1_$.{~}", "X-1_$.{~}"},
    {"My Notes.text", "MYNOTE~1.TEX"},
    {"LONGNAME1", "LONGNA~1"},
    {"archive.tar.gz", "ARCHIV~1.GZ"},
    {".bashrc", "BASHRC~1"},
    {".config.json", "CONFIG~1.JSO"},
    {"a b", "AB~1"},
    {"x+y.c", "X_Y~1.C"},
    {"ab[1].txt", "AB_1_~1.TXT"},
    {"caf\xc3\xa9.txt", "CAF_~1.TXT"},   // one '_' for the two-byte character
    {"foo.", "FOO~1"},
    {"...", "~1"},
    {"a.b.c", "AB~1.C"},
    // Named like a device: typed as it stands it means the device, so the
    // file is shown under an alias that reaches it.
    {"con.log", "CON~1.LOG"},
    {"Con.TXT", "CON~1.TXT"},
    {"nul.txt", "NUL~1.TXT"},
    {"prn", "PRN~1"},
    {"console.txt", "CONSOLE.TXT"},
    {"aux.txt", "AUX.TXT"},   // only CON, NUL and PRN are devices here
    {"lpt1", "LPT1"},
};

TEST(ShortNameTable, NameAloneInItsDirectory) {
  for (const AloneCase& c : AloneCases) {
    ShortNameTable table;
    table.assign({c.host});
    EXPECT_EQ(shortName(table, c.host), c.expected) << c.host;
  }
}

TEST(ShortNameTable, CaseTwinsBothGetAliases) {
  ShortNameTable table;
  table.assign({"FOO.TXT", "Foo.txt", "foo.txt"});
  EXPECT_EQ(shortName(table, "FOO.TXT"), "FOO~1.TXT");
  EXPECT_EQ(shortName(table, "Foo.txt"), "FOO~2.TXT");
  EXPECT_EQ(shortName(table, "foo.txt"), "FOO~3.TXT");
}

TEST(ShortNameTable, AliasNeverTakesAValidNameOfItsDirectory) {
  ShortNameTable table;
  // Sorted order puts the long names first; the valid names still keep theirs.
  table.assign({"My Notebook.text", "My Notes.text", "MYNOTE~1.TEX", "mynote~3.tex"});
  EXPECT_EQ(shortName(table, "MYNOTE~1.TEX"), "MYNOTE~1.TEX");
  EXPECT_EQ(shortName(table, "mynote~3.tex"), "MYNOTE~3.TEX");
  EXPECT_EQ(shortName(table, "My Notebook.text"), "MYNOTE~2.TEX");
  EXPECT_EQ(shortName(table, "My Notes.text"), "MYNOTE~4.TEX");
}

TEST(ShortNameTable, AliasAvoidsAValidNameEvenWhenItsOwnerHasAnAlias) {
  ShortNameTable table;
  // The case twins give up MYNOTE~1.TEX, yet typing it must not name a third file.
  table.assign({"MYNOTE~1.TEX", "My Notes.text", "mynote~1.tex"});
  EXPECT_EQ(shortName(table, "MYNOTE~1.TEX"), "MYNOTE~2.TEX");
  EXPECT_EQ(shortName(table, "My Notes.text"), "MYNOTE~3.TEX");
  EXPECT_EQ(shortName(table, "mynote~1.tex"), "MYNOTE~4.TEX");
}

TEST(ShortNameTable, TenthAliasShortensTheName) {
  ShortNameTable table;
  std::vector<std::string> names;
  for (int i = 0; i < 10; ++i) names.push_back("longname " + std::to_string(i) + ".txt");
  table.assign(names);
  EXPECT_EQ(shortName(table, "longname 0.txt"), "LONGNA~1.TXT");
  EXPECT_EQ(shortName(table, "longname 9.txt"), "LONGN~10.TXT");
}

TEST(ShortNameTable, NamesStayWithTheirHostNamesWhateverComesAndGoes) {
  ShortNameTable table;
  table.assign({"My Notes.text", "My Note 2.text", "foo.txt"});
  ASSERT_EQ(shortName(table, "My Notes.text"), "MYNOTE~1.TEX");
  ASSERT_EQ(shortName(table, "My Note 2.text"), "MYNOTE~2.TEX");
  ASSERT_EQ(shortName(table, "foo.txt"), "FOO.TXT");

  // "My Notes.text" is deleted; a newcomer must not inherit its alias.
  table.assign({"My Note 2.text", "My Notebook.text", "foo.txt"});
  EXPECT_EQ(shortName(table, "My Note 2.text"), "MYNOTE~2.TEX");
  EXPECT_EQ(shortName(table, "My Notebook.text"), "MYNOTE~3.TEX");

  // A case twin and a file spelt like an alias arrive from outside: the
  // names already given stay, the newcomers get aliases of their own.
  table.assign({"FOO.TXT", "My Notes.text", "foo.txt", "mynote~2.tex"});
  EXPECT_EQ(shortName(table, "foo.txt"), "FOO.TXT");
  EXPECT_EQ(shortName(table, "FOO.TXT"), "FOO~1.TXT");
  EXPECT_EQ(shortName(table, "My Notes.text"), "MYNOTE~1.TEX");
  EXPECT_EQ(shortName(table, "mynote~2.tex"), "MYNOTE~4.TEX");
}

TEST(ShortNameValidity, CharactersAndLengths) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {
      {"ABCDEFGH.ABC", true}, {"A", true}, {"A.B", true}, {"!#$%&'()", true}, {"-@^_`{}~.~", true},
      {"ABCDEFGHI", false},   {"A.ABCD", false}, {"A.", false}, {".A", false}, {"A.B.C", false},
      {"A B", false},         {"A+B", false}, {"", false}, {"\xc3\x89T\xc3\x89", false},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::names83::isValidShortName(c.text), c.valid) << c.text;
}

// A directory is read in the order the host gives its names; in host-name
// order the table must give every name the alias it would have had from
// the sorted names.
TEST(ShortNameTable, HostNameOrderGivesTheSameNamesFromAnyOrder) {
  std::vector<std::string> sorted = {"My Notes.text", "My Note 2.text", "My Notebook.text", "MYNOTE~1.TEX",
                                     "mynote~3.tex",  "FOO.TXT",        "Foo.txt",          "foo.txt",
                                     "con.log",       "readme.txt",     "a b",              "ab~1"};
  for (int i = 0; i < 12; ++i) sorted.push_back("longname " + std::to_string(i) + ".txt");
  std::sort(sorted.begin(), sorted.end());
  ShortNameTable reference;
  reference.assign(sorted);

  std::vector<std::string> reversed(sorted.rbegin(), sorted.rend());
  std::vector<std::string> interleaved;
  for (std::size_t i = 0; i < sorted.size(); i += 2) interleaved.push_back(sorted[i]);
  for (std::size_t i = 1; i < sorted.size(); i += 2) interleaved.push_back(sorted[i]);
  for (const std::vector<std::string>* order : {&reversed, &interleaved}) {
    const std::vector<std::string_view> views(order->begin(), order->end());
    ShortNameTable table;
    std::vector<std::uint32_t> numbers;
    table.assign(views, numbers, ShortNameTable::AliasOrder::ByHostName);
    ASSERT_EQ(numbers.size(), views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
      EXPECT_EQ(table.shortName(numbers[i]), reference.find(views[i])) << views[i];
      EXPECT_EQ(table.hostName(numbers[i]), views[i]);
    }
  }
}

// Through the whole layer: the alias a listing showed still opens the same
// file after other files were created and deleted around it.
TEST(ShortNamesOnDisk, AliasOpensTheSameFileAfterChangesAround) {
  platform_test::HostTree tree;
  tree.file("My Notes.text", "first");
  dos::configureDrives("C=" + tree.root());

  dos::DirEntry found;
  ASSERT_TRUE(dos::findFirstPath("C:\\*.TEX", 0, found));
  EXPECT_EQ(found.dosName, "MYNOTE~1.TEX");

  tree.file("My Notebook.text", "second");
  ASSERT_TRUE(dos::renameFile("C:\\MYNOTE~1.TEX", "C:\\kept.tex"));
  tree.file("My Notes.text", "third");   // the same host name again
  tree.file("My Note 2.text", "fourth");

  dos::FcbSearch search;
  char mask[11];
  std::fill(mask, mask + 11, '?');
  std::string listing;
  for (bool ok = dos::fcbFindFirst(search, mask, 0, found); ok; ok = dos::fcbFindNext(search, found)) listing += found.dosName + " ";
  EXPECT_EQ(listing, "MYNOTE~3.TEX MYNOTE~2.TEX MYNOTE~1.TEX KEPT.TEX ");

  dos::File file(dos::openFile("MYNOTE~1.TEX", 0));
  ASSERT_TRUE(file.isOpen());
  char text[16] = {};
  EXPECT_EQ(dos::readFile(file.get(), text, sizeof text), 5);
  EXPECT_STREQ(text, "third");
}

}  // namespace

namespace {

// Name hashes read names a word at a time, the last piece in overlapping
// loads: every byte of every length must count, and a name must hash as
// its upper-case form does when case is folded.
TEST(NameHashes, EveryByteCountsAndFoldingMatchesUpperCase) {
  using dos::names83::hashName;
  using dos::names83::hashNameFolded;
  for (std::size_t length = 0; length <= 20; ++length) {
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += static_cast<char>((i % 2 == 0 ? 'a' : 'Q') + i % 7);
    EXPECT_EQ(hashNameFolded(name), hashName(dos::names83::upperAscii(name))) << name;
    for (std::size_t i = 0; i < length; ++i) {
      std::string changed = name;
      changed[i] = '#';
      EXPECT_NE(hashName(changed), hashName(name)) << "byte " << i << " of " << length;
      EXPECT_NE(hashNameFolded(changed), hashNameFolded(name)) << "byte " << i << " of " << length;
    }
  }
}

}  // namespace
