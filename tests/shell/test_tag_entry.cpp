// tagEntry in all five modes, over every starting state, with the totals
// it keeps and the line it prints; and A choosing exactly the entries that
// a mass operation marked done.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "catalogue/in_process.h"
#include "commands/tagging.h"

namespace {

class ShellTagEntry : public spine::CatalogueTest {
 protected:
  void SetUp() override {
    tree.file("a.txt", "x");
    tree.file("b.txt", std::string(3000, 'b'));
    tree.file("c.txt", std::string(2049, 'c'));
    tree.dir("sub");
    open();
    log("*.*");
    ASSERT_EQ(catalogue.entryCount, 4);
  }
  FileEntry record(int index) {
    FileEntry entry;
    store.getRecord(index, entry);
    return entry;
  }
};

TEST_F(ShellTagEntry, ModesOverEveryState) {
  struct ModeCase {
    int state;
    int mode;
    int newState;
    int deltaK2, deltaK1;   // for the 3,000-byte file: 4 K and 3 K
    bool printsTotals;
  };
  const ModeCase cases[] = {
      {0, TagTag, 1, 4, 3, true},        {1, TagTag, 1, 0, 0, true},          {2, TagTag, 1, 4, 3, true},
      {1, TagUntag, 0, -4, -3, true},    {0, TagUntag, 0, 0, 0, true},        {2, TagUntag, 0, 0, 0, true},
      {1, TagDone, 2, -4, -3, false},    {0, TagDone, 0, 0, 0, false},        {2, TagDone, 0, 0, 0, false},
      {1, TagShowTotals, 1, 0, 0, true}, {2, TagShowTotals, 2, 0, 0, true},   {1, TagUntagQuietly, 0, -4, -3, false},
      {0, TagUntagQuietly, 0, 0, 0, false},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state) + " mode " + std::to_string(c.mode));
    catalogue.taggedK2 = 100;
    catalogue.taggedK1 = 50;
    FileEntry entry = record(1);   // B.TXT; sets the cursor to its slot
    entry.tagState = static_cast<std::uint8_t>(c.state);
    record(3);                     // another read moves the cursor ...
    store.storeCursor = 1;               // ... which the caller restores
    spine::StdoutCapture capture;
    tagEntry(catalogue, store, entry, c.mode);
    const std::string printed = capture.finish();
    EXPECT_EQ(entry.tagState, c.newState);
    EXPECT_EQ(record(1).tagState, c.newState);   // written back to its slot
    EXPECT_EQ(catalogue.taggedK2, 100 + c.deltaK2);
    EXPECT_EQ(catalogue.taggedK1, 50 + c.deltaK1);
    char totals[64];
    std::snprintf(totals, sizeof totals, "  Tagged files = %6dK (%6dK).", 100 + c.deltaK2, 50 + c.deltaK1);
    EXPECT_EQ(printed, c.printsTotals ? totals : "");
  }
}

TEST_F(ShellTagEntry, DirectoriesAreNeverTagged) {
  for (int mode : {TagUntag, TagTag, TagDone}) {
    FileEntry entry = record(3);   // SUB
    ASSERT_TRUE(entry.isDirectory());
    entry.size = 4096;             // a change that must not reach the store
    spine::StdoutCapture capture;
    tagEntry(catalogue, store, entry, mode);
    EXPECT_EQ(capture.finish(), "");
    EXPECT_EQ(entry.tagState, 0);
    EXPECT_EQ(record(3).size, 0);
    EXPECT_EQ(catalogue.taggedK2, 0);
  }
  FileEntry entry = record(3);
  spine::StdoutCapture capture;
  tagEntry(catalogue, store, entry, TagShowTotals);
  EXPECT_EQ(capture.finish(), "  Tagged files =      0K (     0K).");
}

TEST_F(ShellTagEntry, RetagChoosesTheEntriesMarkedDone) {
  // Tag all three files, as a mass operation would mark them done, untag one
  // done entry again, then A.
  for (int i = 0; i < 3; ++i) {
    FileEntry entry = record(i);
    spine::StdoutCapture quiet;
    tagEntry(catalogue, store, entry, TagTag);
  }
  EXPECT_EQ(catalogue.taggedK2, 2 + 4 + 4);
  EXPECT_EQ(catalogue.taggedK1, 1 + 3 + 3);
  for (int i = 0; i < 3; ++i) {
    FileEntry entry = record(i);
    tagEntry(catalogue, store, entry, TagDone);
  }
  EXPECT_EQ(catalogue.taggedK2, 0);
  FileEntry c = record(2);
  {
    spine::StdoutCapture quiet;
    tagEntry(catalogue, store, c, TagUntag);   // U on a done entry: untagged, and A leaves it
  }
  spine::StdoutCapture capture;
  retag(session);
  EXPECT_EQ(capture.finish(),
            "\nRetagging --> C: A       .TXT     Tagged files =      2K (     1K)."
            "\nRetagging --> C: B       .TXT     Tagged files =      6K (     4K).\n");
  EXPECT_EQ(record(0).tagState, 1);
  EXPECT_EQ(record(1).tagState, 1);
  EXPECT_EQ(record(2).tagState, 0);
  EXPECT_EQ(record(3).tagState, 0);
}

TEST_F(ShellTagEntry, MaskModesLeaveDirectoriesAlone) {
  const char all[11] = {'?', '?', '?', '?', '?', '?', '?', '?', '?', '?', '?'};
  {
    spine::StdoutCapture quiet;
    tagByMask(session, all, TagTag);
  }
  EXPECT_EQ(record(3).tagState, 0);
  EXPECT_EQ(catalogue.taggedK2, 10);
  spine::StdoutCapture capture;
  tagByMask(session, all, TagUntag);
  EXPECT_EQ(capture.finish(),
            "\nUntagging --> C: A       .TXT     Tagged files =      8K (     6K)."
            "\nUntagging --> C: B       .TXT     Tagged files =      4K (     3K)."
            "\nUntagging --> C: C       .TXT     Tagged files =      0K (     0K).\n");
}

}  // namespace
