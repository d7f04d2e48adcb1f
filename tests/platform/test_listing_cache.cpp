// Directory readings that are kept between calls: a directory changed by
// another process right after it was read must show the change at the
// next lookup, also when the change leaves the directory's time where it
// was within the same clock tick; a directory that has not changed is not
// read again, so that resolving many names in it costs one reading.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/dir_listing.h"
#include "platform/host_tree.h"
#include "platform/test_hooks.h"

namespace {

using platform_test::HostTree;

constexpr char AllNames[12] = "???????????";

// The 8.3 names of the files the FCB search lists in the current directory.
std::string listing() {
  dos::FcbSearch search;
  dos::DirEntry found;
  std::string names;
  for (bool ok = dos::fcbFindFirst(search, AllNames, 0x06, found); ok; ok = dos::fcbFindNext(search, found)) {
    names += (names.empty() ? "" : " ") + found.dosName;
  }
  return names;
}

void setModified(const std::string& path, const timespec& when) {
  const timespec times[2] = {when, when};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec modifiedOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mtim;
}

// Runs change in a child process, as another program would make it.
void inAnotherProcess(const std::function<void()>& change) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    change();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

timespec now() {
  timespec when{};
  clock_gettime(CLOCK_REALTIME, &when);
  return when;
}

// When the directory's time stood before the reading: long before, a whole
// second just before (as a file system with coarse times keeps it), or
// ahead of the clock (a change made in the same tick as the reading).
enum class Stamp { LongAgo, WholeSecondJustBefore, Ahead };

timespec stampFor(Stamp stamp) {
  switch (stamp) {
    case Stamp::LongAgo:
      return timespec{674487910, 123456789};
    case Stamp::WholeSecondJustBefore:
      return timespec{now().tv_sec - 1, 0};
    case Stamp::Ahead:
      return timespec{now().tv_sec + 3600, 500};
  }
  return {};
}

TEST(ListingCache, ChangeByAnotherProcessShowsAtTheNextLookup) {
  const struct {
    const char* what;
    const char* change;        // "create", "rename" or "delete"
    Stamp stamp;
    bool keepTime;             // the change puts the directory's time back
    const char* after;         // the listing after the change
    const char* gone;          // a name that no longer opens ("" none)
    const char* present;       // a name that opens
  } cases[] = {
      {"create", "create", Stamp::LongAgo, false, "A.TXT B.TXT C.TXT", "", "C.TXT"},
      {"rename", "rename", Stamp::LongAgo, false, "A.TXT B.TXT RENAMED.TXT", "C.TXT", "RENAMED.TXT"},
      {"delete", "delete", Stamp::LongAgo, false, "A.TXT B.TXT", "C.TXT", "B.TXT"},
      {"create in the reading's tick", "create", Stamp::Ahead, true, "A.TXT B.TXT C.TXT", "", "C.TXT"},
      {"delete in the reading's tick", "delete", Stamp::Ahead, true, "A.TXT B.TXT", "C.TXT", "B.TXT"},
      {"create on coarse times", "create", Stamp::WholeSecondJustBefore, true, "A.TXT B.TXT C.TXT", "", "C.TXT"},
      {"rename on coarse times", "rename", Stamp::WholeSecondJustBefore, true, "A.TXT B.TXT RENAMED.TXT", "C.TXT",
       "RENAMED.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostTree tree;
    tree.dir("d");
    tree.file("d/a.txt", "a");
    tree.file("d/b.txt", "b");
    if (std::string(c.change) != "create") tree.file("d/c.txt", "c");
    const std::string dir = tree.path("d");
    setModified(dir, stampFor(c.stamp));
    dos::configureDrives("C=" + tree.root());
    ASSERT_TRUE(dos::changeDirectory("D"));
    const std::string before = listing();
    ASSERT_FALSE(before.empty());
    // Read twice, so that a reading that can be kept is kept.
    ASSERT_EQ(listing(), before);

    const timespec stamp = modifiedOf(dir);
    const std::string change = c.change;
    inAnotherProcess([&] {
      if (change == "create") {
        const int fd = open((dir + "/c.txt").c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0) _exit(1);
        close(fd);
      } else if (change == "rename") {
        if (rename((dir + "/c.txt").c_str(), (dir + "/renamed.txt").c_str()) != 0) _exit(1);
      } else if (unlink((dir + "/c.txt").c_str()) != 0) {
        _exit(1);
      }
      if (c.keepTime) {
        const timespec times[2] = {stamp, stamp};
        if (utimensat(AT_FDCWD, dir.c_str(), times, 0) != 0) _exit(1);
      }
    });

    if (*c.gone != '\0') {
      EXPECT_FALSE(dos::getAttributes(c.gone).has_value()) << c.gone;
    }
    EXPECT_TRUE(dos::getAttributes(c.present).has_value()) << c.present;
    EXPECT_EQ(listing(), c.after);
  }
}

TEST(ListingCache, UnchangedDirectoryIsReadOnceForManyLookups) {
  HostTree tree;
  tree.dir("many");
  constexpr int Files = 300;
  for (int i = 0; i < Files; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "many/f%04d.dat", i);
    tree.file(name, "x");
  }
  setModified(tree.path("many"), stampFor(Stamp::LongAgo));
  setModified(tree.root(), stampFor(Stamp::LongAgo));
  dos::configureDrives("C=" + tree.root());

  const std::uint64_t before = dos::host::directoryReads();
  for (int i = 0; i < Files; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "C:\\MANY\\F%04d.DAT", i);
    dos::File file(dos::openFile(name, 0));
    ASSERT_TRUE(file.isOpen()) << name;
  }
  // The root and the directory, each once.
  EXPECT_EQ(dos::host::directoryReads() - before, 2u);
}

TEST(ListingCache, TypedNamesFindTheSameEntryByScanAndByIndex) {
  HostTree tree;
  tree.file("AB.txt");
  tree.file("ab.txt");
  tree.file("My Notes.text");
  tree.file("README");
  const std::shared_ptr<const dos::host::Listing> listing = dos::host::listDirectory(tree.root());
  ASSERT_TRUE(listing);
  const struct {
    const char* typed;
    const char* host;   // "" for none
  } cases[] = {
      {"Ab.TXT", "AB.txt"},               // case twins: the first host name
      {"ab.txt", "ab.txt"},               // its own spelling
      {"AB~2.TXT", "ab.txt"},             // the twins' aliases
      {"my notes.TEXT", "My Notes.text"},
      {"mynote~1.tex", "My Notes.text"},
      {"readme", "README"},
      {"readme.txt", ""},
  };
  // The first case-ignoring lookup scans, later ones use an index.
  for (int round = 0; round < 3; ++round) {
    for (const auto& c : cases) {
      EXPECT_EQ(std::string(listing->find(c.typed).hostName), c.host) << c.typed << " in round " << round;
    }
  }
}

// A big directory is sorted only as far as it is read. However it is read
// (from the start, from the end, or jumping past what was sorted), every
// position holds the next name in byte order, each name once. Many names
// agree in their first eight bytes, so the full comparison is needed too.
TEST(ListingOrder, PositionsReadInAnyOrderFollowHostNameOrder) {
  HostTree tree;
  tree.dir("big");
  std::vector<std::string> names;
  for (int i = 0; i < 10000; ++i) {
    char name[32];
    if (i % 2 == 0) {
      std::snprintf(name, sizeof name, "same-prefix-%05d", (i * 7919) % 10000);
    } else {
      std::snprintf(name, sizeof name, "%c%04d.DAT", 'A' + (i * 31) % 26, (i * 4001) % 10000);
    }
    names.push_back(name);
    tree.file("big/" + names.back());
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());

  const std::vector<std::vector<std::size_t>> readings = {
      {0, 1, 2047, 2048, 4095, 4096, 9999},   // from the start, run after run
      {9999},                                   // the end first: all of it
      {5000, 0},                                // past the first run at once
  };
  for (const std::vector<std::size_t>& first : readings) {
    // Each reading starts from a directory changed since the last one, so
    // that it is read afresh and sorted from nothing.
    tree.file("big/zz-" + std::to_string(first.size()) + "-" + std::to_string(first.front()));
    names.push_back("zz-" + std::to_string(first.size()) + "-" + std::to_string(first.front()));
    std::sort(names.begin(), names.end());
    const std::shared_ptr<const dos::host::Listing> listing = dos::host::listDirectory(tree.path("big"));
    ASSERT_TRUE(listing);
    ASSERT_EQ(listing->size(), names.size());
    for (const std::size_t i : first) EXPECT_EQ(listing->at(i).hostName, names[i]) << "position " << i;
    for (std::size_t i = 0; i < names.size(); ++i) ASSERT_EQ(listing->at(i).hostName, names[i]) << "position " << i;
  }
}

}  // namespace
