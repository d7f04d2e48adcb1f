// Copies that a scenario file cannot set up: a hard link onto the source,
// drives with little free space (a small memory file system mounted over a
// drive's folder in a mount namespace of the run), copies between the disk
// and a memory file system, and an extraction from an archive that fills
// the disk. The other copy cases are scenario files under
// tests/scenarios/copy/.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/arc_builder.h"
#include "support/scenario.h"

namespace {

// The output in notation, with the free space of the host disk (which
// changes from run to run) shown as "#K free.".
std::string screen(const scenario::Result& result) {
  std::string text = scenario::visible(result.output);
  const std::string mark = "K free.";
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
    std::size_t digits = at;
    while (digits > 0 && text[digits - 1] >= '0' && text[digits - 1] <= '9') --digits;
    if (digits == at) continue;
    text.replace(digits, at - digits, "#");
    at = digits;
  }
  return text;
}

// The status of a run on the tree: banner, directory, drive line.
std::string status(const std::string& dir, const std::string& driveLine) {
  return "\nVORDEL 3 - Version 1.020  08/24/87\n\nCurrent directory is " + dir + "\n" + driveLine + "\n";
}

// A second name of the same host file is the source itself: copying onto
// it would truncate the file before it is read.
TEST(CopyOntoItself, HardLinkUnderAnotherNameIsRefused) {
  scenario::Tree tree;
  tree.file("A.TXT", "keep me");
  ASSERT_EQ(link(tree.path("A.TXT").c_str(), tree.path("B.TXT").c_str()), 0);
  const std::string before = tree.listing();

  scenario::Run run;
  run.keys = "CB.TXT\rX";
  scenario::Result r = scenario::run(tree, run);

  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(screen(r), status("C:\\", "Drive C:????????.???   4K in 2 files. #K free.") +
                           "\n   1. C:A       .TXT      2K : C  Copy to (filespec)? B.TXT\n"
                           "<BEL>\nFile \"B.TXT\" NOT COPIED\n"
                           "\n   1. C:A       .TXT      2K : X");
  EXPECT_EQ(tree.listing(), before);
  EXPECT_EQ(tree.read("A.TXT"), "keep me");
}

// ------------------------------------------------------------ free space

bool canMountPrivately() {
  return std::system("unshare -m sh -c 'mount -t tmpfs -o size=64k none /mnt' >/dev/null 2>&1") == 0;
}

// Runs the program with a 64 K memory file system over drive D's folder,
// holding what the tree put there before; afterwards D's files are copied
// out to <scratch>/after, since the mount ends with the run.
scenario::Result runWithSmallDriveD(const scenario::Tree& tree, const std::string& driveD, const std::string& keys,
                                    bool startOnD) {
  const std::string script =
      "set -e\n"
      "mkdir -p \"$SCRATCH/stage\" \"$SCRATCH/after\"\n"
      "cp -a \"$D\"/. \"$SCRATCH/stage\"/\n"
      "mount -t tmpfs -o size=64k vordel-test \"$D\"\n"
      "cp -a \"$SCRATCH/stage\"/. \"$D\"/\n"
      "set +e\n"
      "if [ -n \"$START_ON_D\" ]; then cd \"$D\"; fi\n"
      "\"$VORDEL\"\n"
      "status=$?\n"
      "cp -a \"$D\"/. \"$SCRATCH/after\"/\n"
      "exit $status\n";
  scenario::Run run;
  run.program = "/usr/bin/unshare";
  run.args = {"-m", "/bin/sh", "-c", script};
  run.keys = keys;
  run.env = {{"SCRATCH", tree.scratch()}, {"D", driveD}, {"VORDEL", VORDEL_BINARY}};
  if (startOnD) run.env.push_back({"START_ON_D", "1"});
  return scenario::run(tree, run);
}

// What the run left on D: one line per file, name, size, the first byte
// ('c' from drive C, 'd' from D) and 'R' when read-only.
std::string driveDAfter(const scenario::Tree& tree) {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(tree.scratch() + "/after")) {
    struct stat st {};
    stat(entry.path().c_str(), &st);
    std::ifstream in(entry.path(), std::ios::binary);
    const char first = static_cast<char>(in.get());
    lines.push_back(entry.path().filename().string() + " " + std::to_string(st.st_size) + " " + first +
                    ((st.st_mode & S_IWUSR) ? "" : " R"));
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

struct SpaceCase {
  const char* label;
  std::vector<std::pair<std::string, int>> onC;   // files on the large drive C
  std::vector<std::pair<std::string, int>> onD;   // files on the 64 K drive D
  const char* readOnlyOnD;                       // one of them read-only, or ""
  bool startOnD;
  const char* keys;
  const char* shown;      // the screen after the status lines
  const char* leftOnD;    // driveDAfter
  const char* newOnC;     // a file the copy wrote on C (40 K of 'd'), or ""
};

void PrintTo(const SpaceCase& c, std::ostream* os) { *os << c.label; }

class CopyFreeSpace : public ::testing::TestWithParam<SpaceCase> {};

TEST_P(CopyFreeSpace, IsMeasuredOnTheDestinationDrive) {
  if (!canMountPrivately()) GTEST_SKIP() << "no private mounts here (needs root and unshare)";
  const SpaceCase& c = GetParam();
  scenario::Tree tree;
  const std::string driveD = tree.addDrive('D');
  for (const auto& [name, size] : c.onC) tree.file(name, std::string(static_cast<std::size_t>(size), 'c'));
  for (const auto& [name, size] : c.onD) tree.file("D:" + name, std::string(static_cast<std::size_t>(size), 'd'));
  if (*c.readOnlyOnD != '\0') tree.setAttributes(std::string("D:") + c.readOnlyOnD, "R");

  scenario::Result r = runWithSmallDriveD(tree, driveD, c.keys, c.startOnD);

  EXPECT_EQ(r.status, 0) << r.errors;
  std::string shown = screen(r);
  const std::size_t cut = shown.find("free.\n");
  ASSERT_NE(cut, std::string::npos) << shown;
  EXPECT_EQ(shown.substr(cut + 6), c.shown);
  EXPECT_EQ(driveDAfter(tree), c.leftOnD);
  if (*c.newOnC != '\0') {
    EXPECT_EQ(tree.read(c.newOnC), std::string(40 * 1024, 'd'));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Drives, CopyFreeSpace,
    ::testing::Values(
        // The logged drive C has room; the destination D does not.
        SpaceCase{"DestinationDriveShort",
                  {{"BIG.DAT", 100 * 1024}},
                  {},
                  "",
                  false,
                  "CD:BIG.DAT\rX",
                  "\n   1. C:BIG     .DAT    100K : C  Copy to (filespec)? D:BIG.DAT\n"
                  "<BEL>\nInsufficient space left on D: (64K)\n"
                  "\n   1. C:BIG     .DAT    100K : X",
                  "",
                  ""},
        // The logged drive D is short; the destination C has room.
        SpaceCase{"LoggedDriveShortDestinationHasRoom",
                  {},
                  {{"SRC.DAT", 40 * 1024}},
                  "",
                  true,
                  "CC:SRC.DAT\rX",
                  "\n   1. D:SRC     .DAT     40K : C  Copy to (filespec)? C:SRC.DAT\n"
                  "\n   1. D:SRC     .DAT     40K : X",
                  "SRC.DAT 40960 d\n",
                  "src.dat"},
        // 24 K free: the read-only file being replaced is deleted first, so
        // that its 40 K count, and the copy is read-only again.
        SpaceCase{"ReplacedFileMakesRoom",
                  {{"NEW.DAT", 40 * 1024}},
                  {{"OLD.DAT", 40 * 1024}},
                  "OLD.DAT",
                  false,
                  "CD:OLD.DAT\rX",
                  "\n   1. C:NEW     .DAT     40K : C  Copy to (filespec)? D:OLD.DAT\n"
                  "\n   1. C:NEW     .DAT     40K : X",
                  "old.dat 40960 c R\n",
                  ""},
        // Short even once the old file would be gone: message 3 with the
        // space as it is, and nothing changed (the old file stays).
        SpaceCase{"ShortEvenWithoutTheOldFile",
                  {{"HUGE.DAT", 100 * 1024}},
                  {{"OLD.DAT", 8 * 1024}, {"KEEP.DAT", 4 * 1024}},
                  "",
                  false,
                  "CD:OLD.DAT\rX",
                  "\n   1. C:HUGE    .DAT    100K : C  Copy to (filespec)? D:OLD.DAT\n"
                  "<BEL>\nInsufficient space left on D: (52K)\n"
                  "\n   1. C:HUGE    .DAT    100K : X",
                  "KEEP.DAT 4096 d\nOLD.DAT 8192 d\n",
                  ""},
        // 52 K free and a 40 K copy over an 8 K file: written beside it,
        // which stays until the new one is complete.
        SpaceCase{"FitsBesideTheOldFile",
                  {{"NEW.DAT", 40 * 1024}},
                  {{"OLD.DAT", 8 * 1024}, {"KEEP.DAT", 4 * 1024}},
                  "",
                  false,
                  "CD:OLD.DAT\rX",
                  "\n   1. C:NEW     .DAT     40K : C  Copy to (filespec)? D:OLD.DAT\n"
                  "\n   1. C:NEW     .DAT     40K : X",
                  "KEEP.DAT 4096 d\nOLD.DAT 40960 c\n",
                  ""}),
    [](const ::testing::TestParamInfo<SpaceCase>& p) { return std::string(p.param.label); });

// ------------------------------------------------------- across file systems

// Drive D in the memory file system /dev/shm while C is on the disk. The
// host does not copy between two file systems itself, so the blocks of a
// copy after the first go through the copy buffer; the result must be the
// one the copy within one disk gives. The folder goes with the object.
class MemoryDriveD {
 public:
  explicit MemoryDriveD(scenario::Tree& tree) {
    char pattern[] = "/dev/shm/vordel-test-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return;
    folder_ = pattern;
    const std::string& driveD = tree.addDrive('D');
    struct stat disk {}, memory {};
    if (::rmdir(driveD.c_str()) != 0 || ::symlink(folder_.c_str(), driveD.c_str()) != 0 ||
        ::stat(tree.root().c_str(), &disk) != 0 || ::stat(folder_.c_str(), &memory) != 0 ||
        disk.st_dev == memory.st_dev) {
      std::filesystem::remove_all(folder_);
      folder_.clear();
    }
  }
  ~MemoryDriveD() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  MemoryDriveD(const MemoryDriveD&) = delete;
  MemoryDriveD& operator=(const MemoryDriveD&) = delete;
  bool usable() const { return !folder_.empty(); }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

constexpr std::size_t Block = 65520;   // the copy buffer
constexpr std::size_t CrossSize = 3 * Block + 3000;

// Bytes in which every value occurs, none repeating within a block.
std::string binaryBytes(std::size_t bytes) {
  std::string out(bytes, '\0');
  unsigned value = 11;
  for (char& c : out) {
    value = value * 1103515245u + 12345u;
    c = static_cast<char>(value >> 16);
  }
  return out;
}

// The listing line of path without the path: type, attributes, time, size
// and contents.
std::string listedAs(const std::string& listing, const std::string& path) {
  std::size_t start = 0;
  while (start < listing.size()) {
    const std::size_t end = listing.find('\n', start);
    const std::string line = listing.substr(start, end - start);
    if (line.size() > 55 && line.substr(55) == path) return line.substr(0, 55);
    start = end + 1;
  }
  return "(" + path + " missing)";
}

struct CrossCase {
  const char* what;
  const char* source;   // as the tree names it
  bool startOnD;
  const char* keys;
  const char* copy;     // the copy, as the tree names it
};

void PrintTo(const CrossCase& c, std::ostream* os) { *os << c.what; }

class CopyAcrossFileSystems : public ::testing::TestWithParam<CrossCase> {};

TEST_P(CopyAcrossFileSystems, GoesThroughTheBufferWithTheSameResult) {
  const CrossCase& c = GetParam();
  scenario::Tree tree;
  MemoryDriveD memory(tree);
  if (!memory.usable()) GTEST_SKIP() << "no /dev/shm on another file system than the tree";
  tree.file(c.source, binaryBytes(CrossSize), "R", scenario::DosStamp{1990, 3, 4, 5, 6, 8});
  const std::string before = tree.listing();
  scenario::Run run;
  run.keys = c.keys;
  if (c.startOnD) run.cwd = memory.folder();

  const scenario::Result r = scenario::run(tree, run);

  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output.find("\a\n"), std::string::npos) << scenario::visible(r.output);
  const std::string after = tree.listing();
  EXPECT_TRUE(tree.exists(c.copy) && tree.read(c.copy) == binaryBytes(CrossSize)) << "the copy differs";
  // The same attributes (read-only, with archive), time and contents.
  EXPECT_EQ(listedAs(after, c.copy), listedAs(before, c.source));
  EXPECT_EQ(listedAs(after, c.source), listedAs(before, c.source));
}

// A limit inside the first block, at its end, inside and at the end of the
// blocks the buffer moves, and one byte short: message 3, no partial copy,
// the source as it was.
TEST_P(CopyAcrossFileSystems, DiskFullLeavesNoPartialCopy) {
  const CrossCase& c = GetParam();
  for (long long limit : {1000LL, static_cast<long long>(Block), static_cast<long long>(Block) + 1,
                          2LL * static_cast<long long>(Block) + 7, static_cast<long long>(CrossSize) - 1}) {
    SCOPED_TRACE("file-size limit " + std::to_string(limit));
    scenario::Tree tree;
    MemoryDriveD memory(tree);
    if (!memory.usable()) GTEST_SKIP() << "no /dev/shm on another file system than the tree";
    tree.file(c.source, binaryBytes(CrossSize), "R", scenario::DosStamp{1990, 3, 4, 5, 6, 8});
    const std::string before = tree.listing();
    scenario::Run run;
    run.keys = c.keys;
    run.fileSizeLimit = limit;
    if (c.startOnD) run.cwd = memory.folder();

    const scenario::Result r = scenario::run(tree, run);

    EXPECT_EQ(r.status, 0) << r.errors;
    const std::string shown = scenario::visible(r.output);
    const char destination = c.startOnD ? 'C' : 'D';
    EXPECT_NE(shown.find(std::string("<BEL>\nInsufficient space left on ") + destination + ": ("), std::string::npos)
        << shown;
    EXPECT_EQ(tree.listing(), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    MemoryAndDisk, CopyAcrossFileSystems,
    // A copy to a drive keeps its source's host name, BIG.DAT.
    ::testing::Values(CrossCase{"DiskToMemory", "BIG.DAT", false, "CD:\rX", "D:BIG.DAT"},
                      CrossCase{"MemoryToDisk", "D:BIG.DAT", true, "CC:\rX", "BIG.DAT"}),
    scenario::CaseName{});

// ------------------------------------------------------------ extraction

// A member that fills the disk while it is extracted leaves no partial
// file: the copy engine deletes it and reports message 3.
TEST(CopyZoomed, DiskFullDuringExtractionLeavesNoFile) {
  scenario::Tree tree;
  std::string content;
  for (int i = 0; i < 400; ++i) content += "line " + std::to_string(i) + " of the member\r\n";
  tree.file("DATA.ARC", arctest::archive({arctest::packedMember("BODY.TXT", 2, content)}));
  tree.dir("OUT");
  scenario::Run run;
  run.keys = "ZCOUT\rZX";
  run.fileSizeLimit = 2000;

  scenario::Result r = scenario::run(tree, run);

  EXPECT_EQ(r.status, 0);
  std::string shown = scenario::visible(r.output);
  EXPECT_NE(shown.find("Copy to (filespec)? OUT\n<BEL>\nInsufficient space left on C: ("), std::string::npos) << shown;
  EXPECT_FALSE(tree.exists("OUT/body.txt"));
  EXPECT_FALSE(tree.exists("OUT/BODY.TXT"));
}

}  // namespace
