// Big and odd trees: a directory of 100,000 files, host paths far longer
// than DOS ever saw (past 255 characters, and past the host's own longest
// path), names with spaces, line feeds, bytes that are not UTF-8 and case
// twins, a drive whose root cannot be read, and files that vanish between
// the listing and the command. Each gets a clear message or works; none
// crashes, hangs or writes to standard error, and X ends with status 0.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scenario.h"

namespace {

void expectCleanEnd(const scenario::Result& r) {
  EXPECT_EQ(r.status, 0) << scenario::visible(r.output);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.errors, "");
}

void expectShows(const scenario::Result& r, const std::string& text) {
  EXPECT_NE(r.output.find(text), std::string::npos) << "missing: " << scenario::visible(text) << "\n"
                                                    << scenario::visible(r.output);
}

// The contents of every file of a host folder, sorted.
std::vector<std::string> contentsOf(const std::string& folder) {
  std::vector<std::string> out;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return out;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string path = folder + "/" + entry->d_name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::ifstream in(path, std::ios::binary);
    out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end());
  return out;
}

// ------------------------------------------------------------ big folder

// Only the first 1,024 entries fit the catalogue: warning 18, and the
// entries that fit can be worked with.
TEST(BigTrees, HundredThousandFilesInOneDirectory) {
  scenario::Tree tree;
  tree.addDrive('D');
  tree.file("A.TXT", "the first of many\r\n");
  std::string name = tree.root() + "/F000000.DAT";
  const std::size_t digits = name.size() - 10;
  for (int i = 0; i < 100000; ++i) {
    std::snprintf(name.data() + digits, 7, "%06d", i);
    name[digits + 6] = '.';
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  scenario::Run run;
  run.keys = "CD:\\A.TXT\rJ1024\rX";
  run.timeoutMs = 60000;

  const scenario::Result r = scenario::run(tree, run);

  expectCleanEnd(r);
  expectShows(r, "\a\nWarning: Too many files in directory (> 1024 files).\n");
  expectShows(r, " in 1024 files. ");
  expectShows(r, "\n1024. C:F001022 .DAT      0K : X");
  EXPECT_EQ(tree.read("D:a.txt"), "the first of many\r\n");
}

// ------------------------------------------------------------ long paths

TEST(BigTrees, HostPathLongerThan255Characters) {
  scenario::Tree tree;
  std::string deep;
  for (int level = 1; level <= 6; ++level) {
    deep += (deep.empty() ? "" : "/") + std::string("level ") + std::to_string(level) +
            " of a deep tree, with a long folder name.x" + std::to_string(level);
  }
  tree.file(deep + "/Deep File.txt", "found at the bottom\r\n");
  ASSERT_GT(tree.path(deep).size(), 255u);
  scenario::Run run;
  run.cwd = deep;
  // Entries: . .. DEEPFI~1.TXT
  run.keys = "  CC:\\COPY.TXT\rVF\\DEEP*.*\rX";

  const scenario::Result r = scenario::run(tree, run);

  expectCleanEnd(r);
  const std::string dosPath = "\\LEVEL1~1.X1\\LEVEL2~1.X2\\LEVEL3~1.X3\\LEVEL4~1.X4\\LEVEL5~1.X5\\LEVEL6~1.X6";
  expectShows(r, "Current directory is C:" + dosPath + "\n");
  expectShows(r, "\nfound at the bottom\r\n");
  expectShows(r, "Found --> " + dosPath + "\\DEEPFI~1.TXT\n");
  EXPECT_EQ(tree.read("copy.txt"), "found at the bottom\r\n");
}

// Folders nested deeper than the host's longest path (4,096 bytes) cannot
// be reached by their path: the folder that holds them shows without them.
// Walking down as far as the host lets, and back up, stays sound.
TEST(BigTrees, FoldersDeeperThanTheHostsLongestPath) {
  constexpr int Levels = 25;
  const std::string name(200, 'd');
  scenario::Tree tree;
  tree.file("TOP.TXT", "at the top\r\n");
  int fd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (int level = 0; level < Levels; ++level) {
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  const int file = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "deepest\n", 8), 8);
  ::close(file);
  ::close(fd);

  scenario::Run run;
  // Into the first folder, then ever deeper (its folder is entry 3, after
  // "." and ".."), then all the way back to the root.
  run.keys = "Z";
  for (int level = 1; level < Levels; ++level) run.keys += "  Z";
  run.keys += "L\\\r";
  run.keys += "F\\DEEP.TXT\rX";
  const scenario::Result r = scenario::run(tree, run);

  // The folders go before the tree does: its own removal goes by path and
  // would stop at the host's limit.
  std::vector<int> chain{::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  for (int level = 0; level < Levels; ++level) {
    chain.push_back(::openat(chain.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  }
  ::unlinkat(chain.back(), "deep.txt", 0);
  for (std::size_t level = chain.size() - 1; level >= 1; --level) {
    ::close(chain[level]);
    ::unlinkat(chain[level - 1], name.c_str(), AT_REMOVEDIR);
  }
  ::close(chain.front());

  expectCleanEnd(r);
  expectShows(r, "Current directory is C:\\DDDDDD~1\\DDDDDD~1\\DDDDDD~1\\DDDDDD~1\\DDDDDD~1");
  expectShows(r, "Current directory is C:\\\nDrive C:????????.???   2K in 2 files. ");
  expectShows(r, " directories searched, 1 files searched, 0 files found.\n");
}

// ------------------------------------------------------------ odd names

// Every name gets an 8.3 alias of its own; each alias stands for its own
// file in every command, so a copy of each is a whole copy of a different
// file, and a rename or delete by alias touches that file alone.
TEST(OddNames, SpacesLineFeedsBadUtf8AndCaseTwinsStayApart) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"My Notes.txt", "spaces in the name\r\n"},
      {"two\nlines.txt", "a line feed in the name\r\n"},
      {"\xff\xfe" "bad.txt", "bytes that are not UTF-8\r\n"},
      {"CASE.TXT", "first case twin\r\n"},
      {"Case.txt", "second case twin\r\n"},
      {"case.txt", "third case twin\r\n"},
  };
  scenario::Tree tree;
  std::vector<std::string> sources;
  for (const auto& [name, content] : files) {
    tree.file(name, content);
    sources.push_back(content);
  }
  std::sort(sources.begin(), sources.end());
  tree.dir("OUT");
  scenario::Run run;
  // Tag every file and copy all into OUT; then the second twin is renamed
  // and the entry with the line feed (after the rename re-sorts: CASE~1,
  // CASE~3, MYNOTE~1, NEWNAME, OUT, TWO_LI~1) is viewed and deleted.
  run.keys = "W*.*\rMOUT\rJ2\rRNEWNAME.TXT\rJ6\rVDYX";

  const scenario::Result r = scenario::run(tree, run);

  expectCleanEnd(r);
  for (const char* alias : {"CASE~1  .TXT", "CASE~2  .TXT", "CASE~3  .TXT", "MYNOTE~1.TXT", "TWO_LI~1.TXT", "__BAD~1 .TXT"}) {
    expectShows(r, std::string("Copying  --> C:") + alias + " to OUT\\");
  }
  EXPECT_EQ(contentsOf(tree.path("OUT")), sources) << "each copy a whole copy of a different file";
  expectShows(r, "\na line feed in the name\r\n");
  // CASE~2 is the same file in M and in R: its copy and the renamed file agree.
  EXPECT_EQ(tree.read("newname.txt"), tree.read("OUT/case~2.txt"));
  EXPECT_FALSE(tree.exists("two\nlines.txt"));
  std::vector<std::string> left = contentsOf(tree.root());
  std::vector<std::string> expected = sources;
  expected.erase(std::find(expected.begin(), expected.end(), "a line feed in the name\r\n"));
  EXPECT_EQ(left, expected);
}

// ------------------------------------------------------------ unreadable

// A drive whose root cannot be read lists as empty; the other drive goes
// on working. As root, permissions do not bind: the program runs without
// root's powers through setpriv.
TEST(UnreadableDrive, ShowsNoFilesAndTheOtherDriveWorks) {
  scenario::Tree tree;
  const std::string driveD = tree.addDrive('D');
  tree.file("A.TXT", "on the readable drive\r\n");
  tree.file("D:HIDDEN.TXT", "cannot be listed\r\n");
  scenario::Run run;
  run.keys = "LD:\rLC:\rCD:\\B.TXT\rX";
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs setpriv to run without root's powers";
    run.program = "/usr/bin/setpriv";
    run.args = {"--inh-caps=-all", "--bounding-set=-all", VORDEL_BINARY};
  }
  ASSERT_EQ(::chmod(driveD.c_str(), 0), 0);
  const scenario::Result r = scenario::run(tree, run);
  ::chmod(driveD.c_str(), 0755);

  expectCleanEnd(r);
  expectShows(r, "Current directory is D:\\\nDrive D:????????.???   0K in 0 files. ");
  expectShows(r, "\nNo files.L  New drive/mask? C:\n");
  expectShows(r, "Copy to (filespec)? D:\\B.TXT\n\a\nCan't create file \"D:\\B.TXT\".\n");
  EXPECT_EQ(tree.read("D:HIDDEN.TXT"), "cannot be listed\r\n");
  EXPECT_FALSE(tree.exists("D:b.txt"));
}

// ------------------------------------------------------------ vanished

// The catalogue was read; then, while a shell escape ran, the file went
// (or a named pipe took its place). Each command on the stale entry
// reports it, and the rest of the tree is untouched.
struct VanishCase {
  const char* label;
  const char* afterwards;   // the host command the shell escape runs, in C:'s root
  std::string keys;         // after "!"
  std::string shown;
};

void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.label; }

class VanishedFile : public ::testing::TestWithParam<VanishCase> {};

TEST_P(VanishedFile, IsReportedAndNothingElseChanges) {
  const VanishCase& c = GetParam();
  scenario::Tree tree;
  tree.file("A.TXT", "first\r\n");
  tree.file("B.TXT", "second\r\n");
  tree.dir("OUT");
  tree.file("OUT/KEEP.TXT", "kept\r\n");
  tree.dir("SUB");
  const std::string script = tree.scratch() + "/vanish.sh";
  std::ofstream(script) << "#!/bin/sh\ncd \"$1\" && " << c.afterwards << "\n";
  ::chmod(script.c_str(), 0755);
  std::ofstream(tree.scratch() + "/run.sh") << "#!/bin/sh\nexec " << script << " " << tree.root() << "\n";
  ::chmod((tree.scratch() + "/run.sh").c_str(), 0755);
  scenario::Run run;
  run.env = {{"SHELL", tree.scratch() + "/run.sh"}};
  run.keys = "!" + c.keys + "X";
  run.timeoutMs = 10000;

  const scenario::Result r = scenario::run(tree, run);

  expectCleanEnd(r);
  expectShows(r, c.shown);
  EXPECT_EQ(tree.read("B.TXT"), "second\r\n");
  EXPECT_EQ(tree.read("OUT/KEEP.TXT"), "kept\r\n");
  EXPECT_FALSE(tree.exists("OUT/a.txt"));
  EXPECT_FALSE(tree.exists("a.tqt"));
}

INSTANTIATE_TEST_SUITE_P(
    BetweenListingAndCommand, VanishedFile,
    ::testing::Values(
        VanishCase{"Copy", "rm A.TXT", "COUT\r", "Copy to (filespec)? OUT\n\a\nCan't open file \"A.TXT\".\n"},
        VanishCase{"View", "rm A.TXT", "V", " : V\n\a\nCan't open file \"A.TXT\".\n"},
        VanishCase{"Rename", "rm A.TXT", "RC.TXT\r", "New name? C.TXT\n\a\n  File cannot be renamed!"},
        VanishCase{"Delete", "rm A.TXT", "DY", "Delete file? Y\a\nCan't erase A.TXT!\n"},
        VanishCase{"MassCopy", "rm A.TXT", "TTMOUT\r",
                   "Copying  --> C:A       .TXT to OUT\\A.TXT\a\nCan't open file \"A.TXT\".\n"},
        VanishCase{"Squeeze", "rm A.TXT", "TQSOUT\r", "SQ/USQ  --> C:A       .TXT to OUT\a\nCan't open file \"A.TXT\".\n"},
        VanishCase{"Unsqueeze", "rm A.TXT", "TQUOUT\r", "SQ/USQ  --> C:A       .TXT to OUT\a\nCan't open file \"A.TXT\".\n"},
        // A named pipe is no file to copy: refused at once, never waited on.
        VanishCase{"ReplacedByAPipe", "rm A.TXT && mkfifo A.TXT", "COUT\r",
                   "Copy to (filespec)? OUT\n\a\nCan't open file \"A.TXT\".\n"},
        // A folder logged by Z after it went: the name is taken as a mask.
        VanishCase{"FolderLogged", "rm -r SUB", "   Z", "Drive C:SUB     .      0K in 0 files. "}),
    [](const ::testing::TestParamInfo<VanishCase>& p) { return std::string(p.param.label); });

}  // namespace
