// The first command-line word: every form of drive, directory
// and mask, and the catalogue each one gives. Also the catalogue itself as
// the log leaves it: the sort order, findMask after "..", and refreshEntry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/in_process.h"
#include "catalogue/paths.h"
#include "commands/tagging.h"
#include "shell/spine_text.h"

namespace {

using spine::banner;
using spine::maskFree;

void logTree(scenario::Tree& tree) {
  tree.file("a.txt", "x");
  tree.file("b.c", std::string(3000, 'c'));
  tree.file("sub/x.txt", "x");
  tree.file("sub/y.c", "y");
}

const std::string RootFirst = "\n   1. C:A       .TXT      2K : X";
const std::string DotFirst = "\n   1.  <.       " + spine::rev('.') + "   >        : X";
const std::string BcFirst = "\n   1. C:B       .C        4K : X";
const std::string XFirst = "\n   1. C:X       .TXT      2K : X";
const std::string NoFiles = "\nNo files.X";

TEST(CatalogueFirstWord, FirstWordLogsDriveDirectoryAndMask) {
  struct FirstWordCase {
    const char* cwd;
    std::vector<std::string> args;
    std::string output;
  };
  const FirstWordCase cases[] = {
      {"", {}, banner("C:\\", "C:????????.???", 6, 3) + RootFirst},
      {"sub", {}, banner("C:\\SUB", "C:????????.???", 4, 4) + DotFirst},
      {"sub", {".."}, banner("C:\\", "C:????????.???", 6, 3) + RootFirst},
      {"sub", {"C:"}, banner("C:\\SUB", "C:????????.???", 4, 4) + DotFirst},
      {"sub", {"c:"}, banner("C:\\SUB", "C:????????.???", 4, 4) + DotFirst},
      {"sub", {"\\"}, banner("C:\\", "C:????????.???", 6, 3) + RootFirst},
      {"sub", {"C:\\"}, banner("C:\\", "C:????????.???", 6, 3) + RootFirst},
      {"sub", {"c:/"}, banner("C:\\", "C:????????.???", 6, 3) + RootFirst},
      {"", {"*.C"}, banner("C:\\", "C:????????.C  ", 4, 1) + BcFirst},
      {"", {"*.*"}, banner("C:\\", "C:????????.???", 6, 3) + RootFirst},
      {"", {"SUB"}, banner("C:\\SUB", "C:????????.???", 4, 4) + DotFirst},
      {"", {"c:sub"}, banner("C:\\SUB", "C:????????.???", 4, 4) + DotFirst},
      {"", {"SUB", "ignored"}, banner("C:\\SUB", "C:????????.???", 4, 4) + DotFirst},
      {"", {"SUB\\*.TXT"}, banner("C:\\SUB", "C:????????.TXT", 2, 1) + XFirst},
      {"", {"sub/x*.*"}, banner("C:\\SUB", "C:X???????.???", 2, 1) + XFirst},
      // A trailing separator: the directory becomes current, the mask is empty.
      {"", {"sub\\"}, banner("C:\\SUB", "C:        .   ", 0, 0) + NoFiles},
      // A directory that does not exist: the current one, with the mask.
      {"", {"NOSUCH\\*.C"}, banner("C:\\", "C:????????.C  ", 4, 1) + BcFirst},
      {"sub", {"NOSUCH\\*.C"}, banner("C:\\SUB", "C:????????.C  ", 2, 1) + "\n   1. C:Y       .C        2K : X"},
      {"", {"NOSUCH"}, banner("C:\\", "C:NOSUCH  .   ", 0, 0) + NoFiles},
      // A letter that names no drive is refused with a message.
      {"", {"Q:*.C"}, "\a  Invalid drive.\n" + banner("C:\\", "C:????????.C  ", 4, 1) + BcFirst},
  };
  for (const FirstWordCase& c : cases) {
    scenario::Tree tree;
    logTree(tree);
    scenario::Run run;
    run.keys = "X";
    run.cwd = c.cwd;
    run.args = c.args;
    scenario::Result r = scenario::run(tree, run);
    const std::string label = (c.args.empty() ? std::string("(none)") : c.args[0]) + " from \"" + c.cwd + "\"";
    EXPECT_EQ(r.status, 0) << label;
    EXPECT_EQ(maskFree(r.output), c.output) << label << "\n" << scenario::visible(r.output);
  }
}

class CatalogueRead : public spine::CatalogueTest {
 protected:
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 0; i < catalogue.entryCount; ++i) {
      FileEntry entry;
      store.getRecord(i, entry);
      out.push_back(entryName(entry));
    }
    return out;
  }
};

TEST_F(CatalogueRead, SortsDotsFirstThenByBlankPaddedKey) {
  // Host names listed in an order that the 8+3 key reverses in places:
  // "a-b" before "a.b" on the host, A.B before A-B in the catalogue.
  for (const char* name : {"b.com", "b.bat", "abc", "ab.c", "ab", "a-b", "a.b", "a", "Zed", "1"}) tree.file(std::string("sub/") + name, "x");
  tree.dir("sub/DIR");
  open();
  log("SUB");
  EXPECT_EQ(names(), (std::vector<std::string>{".", "..", "1", "A", "A.B", "A-B", "AB", "AB.C", "ABC", "B.BAT", "B.COM",
                                               "DIR", "ZED"}));
  EXPECT_EQ(catalogue.totalK, 20);
  EXPECT_EQ(catalogue.currentDir, "C:\\SUB");
  EXPECT_EQ(catalogue.logSpec, "C:*.*");
}

TEST_F(CatalogueRead, ParentLogRemembersTheDirectoryLeft) {
  tree.file("deep/inner/f.txt", "x");
  open();
  log("DEEP\\INNER");
  std::memset(catalogue.findMask, 0, sizeof catalogue.findMask);
  log("..");
  EXPECT_EQ(catalogue.currentDir, "C:\\DEEP");
  EXPECT_EQ(std::string(catalogue.findMask + 1, 11), "INNER      ");
  EXPECT_EQ(names(), (std::vector<std::string>{".", "..", "INNER"}));
}

TEST_F(CatalogueRead, LogStartsTagsAndTotalsAfresh) {
  tree.file("a.txt", "x");
  open();
  log("*.*");
  FileEntry entry;
  store.getRecord(0, entry);
  entry.tagState = 1;
  store.putRecord(entry);
  catalogue.taggedK1 = 5;
  catalogue.taggedK2 = 6;
  log("*.*");
  store.getRecord(0, entry);
  EXPECT_EQ(entry.tagState, 0);
  EXPECT_EQ(catalogue.taggedK1, 0);
  EXPECT_EQ(catalogue.taggedK2, 0);
}

TEST_F(CatalogueRead, RefreshUpdatesInPlaceOrAppends) {
  tree.file("a.txt", "x");
  tree.file("c.txt", "x");
  open();
  log("*.*");
  ASSERT_EQ(catalogue.entryCount, 2);
  FileEntry entry;
  store.getRecord(1, entry);   // a caller's pending write-back goes to slot 1
  entry.tagState = 1;
  store.putRecord(entry);

  tree.file("a.txt", std::string(5000, 'a'));
  refreshEntry(catalogue, store, "A.TXT");
  EXPECT_EQ(catalogue.entryCount, 2);
  EXPECT_EQ(store.storeCursor, 1);
  store.getRecord(0, entry);
  EXPECT_EQ(entry.size, 5000);

  tree.file("b.txt", "bb");
  refreshEntry(catalogue, store, "b.txt");
  EXPECT_EQ(catalogue.entryCount, 3);  // appended; the caller sorts
  EXPECT_EQ(names(), (std::vector<std::string>{"A.TXT", "C.TXT", "B.TXT"}));
  store.getRecord(2, entry);
  EXPECT_EQ(entry.size, 2);
  EXPECT_EQ(entry.tagState, 0);

  refreshEntry(catalogue, store, "GONE.TXT");   // a file that does not exist: nothing happens
  EXPECT_EQ(catalogue.entryCount, 3);
  // totalK follows the catalogue: A.TXT grew from 2K to 6K and B.TXT came
  // in with 2K (it once stayed at the 4K of the log).
  EXPECT_EQ(catalogue.totalK, 10);
}

// A file written over in the logged directory loses its tag, and its old
// size leaves the tagged totals with it: "?" showed 0 tagged files beside
// the old figures.
TEST_F(CatalogueRead, RefreshTakesAClearedTagOutOfTheTotals) {
  tree.file("a.txt", std::string(3000, 'a'));
  tree.file("c.txt", std::string(1500, 'c'));
  open();
  log("*.*");
  ASSERT_EQ(catalogue.totalK, 6);
  FileEntry entry;
  for (int i = 0; i < 2; ++i) {
    store.getRecord(i, entry);
    spine::StdoutCapture quiet;
    tagEntry(catalogue, store, entry, TagTag);
  }
  ASSERT_EQ(catalogue.taggedK2, 6);
  ASSERT_EQ(catalogue.taggedK1, 5);

  tree.file("a.txt", std::string(5000, 'a'));
  refreshEntry(catalogue, store, "A.TXT");
  EXPECT_EQ(catalogue.taggedK2, 2);  // C.TXT's 1500 bytes
  EXPECT_EQ(catalogue.taggedK1, 2);
  EXPECT_EQ(catalogue.totalK, 8);
  store.getRecord(0, entry);
  EXPECT_EQ(entry.tagState, 0);

  refreshEntry(catalogue, store, "A.TXT");    // no tag left to take out
  EXPECT_EQ(catalogue.taggedK2, 2);
  EXPECT_EQ(catalogue.totalK, 8);
}

TEST_F(CatalogueRead, RefreshLeavesAFullCatalogueAlone) {
  tree.file("a.txt", "x");
  open();
  log("*.*");
  catalogue.entryCount = StoreSlots;
  refreshEntry(catalogue, store, "A.TXT");
  EXPECT_EQ(catalogue.entryCount, StoreSlots);
  catalogue.entryCount = 0;
}

}  // namespace
