// Nothing outside a drive is reached through a link. A link inside the
// drive that points out of it (to a file, to a folder, to nothing, or
// round in a loop) is listed, but every command that would read, write,
// create, rename or change attributes through it fails with its own
// message, and L, Z or a first word through it leave the logged directory
// where it was. Links that stay inside keep working: a write through one
// reaches its target. After every case the folder outside the drive is
// exactly as it was, and so is every link.
//
// The faults this guards against: a copy onto a link that overwrites or
// creates the file it points to outside, a rename that moves a file out of
// the drive, an erase in a folder logged through a link, attributes set on
// the outside file, an extracted member written over it.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/arc_builder.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;

// Everything the folder holds, one line per entry: path, type, mode bits,
// the stored DOS attributes, and the contents of files (or a link's target).
std::string stateOf(const std::string& folder) {
  std::vector<std::string> lines;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = entry.path().string();
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    std::ostringstream line;
    line << path.substr(folder.size()) << ' ' << std::oct << (st.st_mode & 0170777) << std::dec;
    char stored[16] = {};
    if (lgetxattr(path.c_str(), "user.DOSATTRIB", stored, sizeof stored - 1) > 0) line << " attr=" << stored;
    if (S_ISLNK(st.st_mode)) {
      line << " -> " << fs::read_symlink(entry.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(path, std::ios::binary);
      line << " [" << std::string(std::istreambuf_iterator<char>(in), {}) << ']';
    }
    lines.push_back(line.str());
  }
  std::sort(lines.begin(), lines.end());
  std::string all;
  for (const std::string& line : lines) all += line + '\n';
  return all;
}

// The folder outside the drive: a file and a folder holding one.
struct Outside {
  std::string folder;
  std::string file() const { return folder + "/victim.txt"; }
  std::string dir() const { return folder + "/dir"; }
};

Outside makeOutside(const scenario::Tree& tree) {
  Outside outside{tree.scratch() + "/outside"};
  fs::create_directories(outside.dir());
  std::ofstream(outside.file(), std::ios::binary) << "outside, not to be touched\n";
  std::ofstream(outside.dir() + "/inner.txt", std::ios::binary) << "inside the outside folder\n";
  return outside;
}

struct LinkCase {
  const char* what;
  // Builds the drive; the outside folder is there already.
  std::function<void(scenario::Tree&, const Outside&)> setUp;
  std::string keys;
  std::vector<std::string> args{};
  std::vector<std::string> mustShow{};   // texts of the output, in this order
  // Checks of the drive afterwards (the outside folder is checked always).
  std::function<void(const scenario::Tree&)> after{};
  bool linksGo = false;   // the case deletes links (after checks which)
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.what; }

const std::string Source = "the copy's source\r\n";

std::vector<LinkCase> cases() {
  return {
      // ---------------------------------------------- links out of the drive
      {"CopyOntoALinkToAnOutsideFile",
       [](scenario::Tree& tree, const Outside& out) {
         tree.file("A.TXT", Source);
         tree.symlink("OUTF.TXT", out.file());
       },
       // Entries: A.TXT OUTF.TXT
       "COUTF.TXT\rX",
       {},
       {"Can't create file \"OUTF.TXT\""}},
      {"CopyIntoALinkToAnOutsideFolder",
       [](scenario::Tree& tree, const Outside& out) {
         tree.file("A.TXT", Source);
         tree.symlink("OUTD", out.dir());
       },
       // Into the folder the copy is refused as not copied; under a name
       // of its own the file cannot be created; M refuses the path.
       "COUTD\rCOUTD\\NEW.TXT\rMOUTD\rX",
       {},
       {"File \"OUTD\\A.TXT\" NOT COPIED", "Can't create file \"OUTD\\NEW.TXT\"", "Cannot copy to path \"OUTD\""}},
      {"CopyOntoADanglingLink",
       [](scenario::Tree& tree, const Outside& out) {
         tree.file("A.TXT", Source);
         tree.symlink("GONE.TXT", out.folder + "/new.txt");
         tree.symlink("GONEIN.TXT", "nothing.txt");   // dangles inside the drive
       },
       "CGONE.TXT\rCGONEIN.TXT\rX",
       {},
       {"Can't create file \"GONE.TXT\"", "Can't create file \"GONEIN.TXT\""},
       [](const scenario::Tree& tree) { EXPECT_FALSE(tree.exists("nothing.txt")); }},
      {"ReadThroughALinkOut",
       [](scenario::Tree& tree, const Outside& out) {
         tree.symlink("OUTF.TXT", out.file());
         tree.dir("NEW");
       },
       // Entries: NEW OUTF.TXT
       " CNEW\rVX",
       {},
       {"Can't open file \"OUTF.TXT\"", "Can't open file \"OUTF.TXT\""},
       [](const scenario::Tree& tree) { EXPECT_FALSE(tree.exists("NEW/outf.txt")); }},
      {"RenameThroughALinkOut",
       [](scenario::Tree& tree, const Outside& out) {
         tree.file("A.TXT", Source);
         tree.symlink("OUTD", out.dir());
       },
       "ROUTD\\A.TXT\rR..\\OUTD\\B.TXT\rX",
       {},
       {"File cannot be renamed!", "File cannot be renamed!"},
       [](const scenario::Tree& tree) { EXPECT_EQ(tree.read("A.TXT"), Source); }},
      {"EraseInAFolderLoggedThroughALinkOut",
       [](scenario::Tree& tree, const Outside& out) { tree.symlink("OUTD", out.dir()); },
       // Entries: OUTD, a folder, which E leaves alone.
       "LOUTD\rEUN" "LOUTD\\*.*\rEUNX",
       {},
       {"Can't chdir to \"OUTD\"!", "Can't chdir to \"OUTD\"!"}},
      {"AttributesOfALinkOut",
       [](scenario::Tree& tree, const Outside& out) { tree.symlink("OUTF.TXT", out.file()); },
       "TYRH\rX",
       {},
       {"Can't reset attributes."}},
      {"ExtractOntoAnExistingLinkOut",
       [](scenario::Tree& tree, const Outside& out) {
         tree.file("T.ARC", arctest::archive({arctest::packedMember("V.TXT", 2, "the member's text\r\n")}));
         tree.symlink("V.TXT", out.file());
         tree.symlink("OUTD", out.dir());
       },
       // Entries: OUTD T.ARC V.TXT
       " ZCV.TXT\rCC:\rCOUTD\rZX",
       {},
       {"Can't create file \"V.TXT\"", "Can't create file \"C:V.TXT\"", "Can't create file \"OUTD\\V.TXT\""}},
      // L, Z and a first word refuse the folder and keep the logged one.
      {"LogOrZoomThroughALinkOut",
       [](scenario::Tree& tree, const Outside& out) {
         tree.file("HERE/A.TXT", Source);
         tree.symlink("HERE/OUTD", out.dir());
       },
       // Entries of HERE: . .. A.TXT OUTD
       "LOUTD\rLOUTD\\*.*\rLC:\\HERE\\OUTD\\DEEPER\\*.*\r   ZX",
       {"HERE"},
       {"Current directory is C:\\HERE", "Can't chdir to \"OUTD\"!", "   1.  <.", "Can't chdir to \"OUTD\"!",
        "   1.  <.", "Can't chdir to \"\\HERE\\OUTD\\DEEPER\"!", "   1.  <.", "   4.  <OUTD", "Can't chdir to \"OUTD\"!",
        "   4.  <OUTD"}},
      {"FirstWordThroughALinkOut",
       [](scenario::Tree& tree, const Outside& out) {
         tree.file("A.TXT", Source);
         tree.symlink("OUTD", out.dir());
       },
       "X",
       {"OUTD\\*.*"},
       {"Can't chdir to \"OUTD\"!", "Current directory is C:\\\n", "2K in 2 files", "   1. C:A       .TXT"}},
      {"DeleteRemovesOnlyTheLink",
       [](scenario::Tree& tree, const Outside& out) {
         tree.symlink("OUTD", out.dir());
         tree.symlink("OUTF.TXT", out.file());
         tree.symlink("GONE.TXT", out.folder + "/new.txt");
       },
       // Entries: GONE.TXT OUTD OUTF.TXT
       "DYDYDYX",
       {},
       {"Delete file? Y", "Delete directory? Y", "Delete file? Y"},
       [](const scenario::Tree& tree) {
         EXPECT_FALSE(tree.exists("OUTD"));
         EXPECT_FALSE(tree.exists("OUTF.TXT"));
         EXPECT_FALSE(tree.exists("GONE.TXT"));
       },
       true},
      {"ALinkLoopEnds",
       [](scenario::Tree& tree, const Outside&) {
         tree.file("A.TXT", Source);
         tree.symlink("LOOP.TXT", "LOOP.TXT");
         tree.symlink("PING", "PONG");
         tree.symlink("PONG", "PING/x");
       },
       // Entries: A.TXT LOOP.TXT PING PONG
       "CLOOP.TXT\rCPING\r VX",
       {},
       {"Can't create file \"LOOP.TXT\"", "Can't create file \"PING\"", "Can't open file \"LOOP.TXT\""}},
      // ---------------------------------------------- links inside the drive
      {"LinksInsideKeepWorking",
       [](scenario::Tree& tree, const Outside&) {
         tree.file("A.TXT", Source);
         tree.file("SUB/TARGET.TXT", "the old target\r\n");
         tree.symlink("IN.TXT", "SUB/TARGET.TXT");
         tree.symlink("INDIR", tree.root() + "/SUB");
       },
       // Entries: A.TXT IN.TXT INDIR SUB. A copy onto IN.TXT writes its
       // target; one from it reads the target; L INDIR shows SUB.
       "CIN.TXT\r CCOPY.TXT\rLINDIR\r  X",
       {},
       {"Current directory is C:\\SUB", "3. C:TARGET  .TXT"},
       [](const scenario::Tree& tree) {
         EXPECT_EQ(tree.read("SUB/TARGET.TXT"), Source);
         EXPECT_EQ(tree.read("copy.txt"), Source);
         EXPECT_EQ(tree.read("IN.TXT"), Source);
       }},
  };
}

class LinksStayInside : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinksStayInside, NothingOutsideIsReached) {
  const LinkCase& c = GetParam();
  scenario::Tree tree;
  const Outside outside = makeOutside(tree);
  c.setUp(tree, outside);
  const std::string before = stateOf(outside.folder);
  std::vector<std::string> links;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree.root())) {
    if (entry.is_symlink()) links.push_back(entry.path().string() + " -> " + fs::read_symlink(entry.path()).string());
  }

  scenario::Run run;
  run.keys = c.keys;
  run.args = c.args;
  const scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.timedOut);
  std::size_t from = 0;
  for (const std::string& text : c.mustShow) {
    const std::size_t at = r.output.find(text, from);
    EXPECT_NE(at, std::string::npos) << "missing: " << text << "\n" << scenario::visible(r.output);
    if (at != std::string::npos) from = at + text.size();
  }
  EXPECT_EQ(stateOf(outside.folder), before);
  // Every link is still there and still points where it did.
  for (const std::string& link : links) {
    const std::string path = link.substr(0, link.find(" -> "));
    if (c.linksGo && !fs::is_symlink(fs::symlink_status(path))) continue;
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status(path))) << path;
    EXPECT_EQ(path + " -> " + fs::read_symlink(path).string(), link);
  }
  if (c.after) c.after(tree);
}

INSTANTIATE_TEST_SUITE_P(Commands, LinksStayInside, ::testing::ValuesIn(cases()), scenario::CaseName{});

}  // namespace
