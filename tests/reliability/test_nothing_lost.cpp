// The promise that nothing is lost: commands that would destroy the data
// they work on are refused whatever spelling reaches the file, deletes do
// not reach through links, and a mass command stopped in the middle leaves
// every entry whole: each one either untouched or exactly as the finished
// command leaves it. The whole tree is compared, bytes included, after
// every case.
//
// The faults this guards against: a copy, squeeze or unsqueeze that
// truncates its own input before reading it (one file has many spellings:
// another case, the 8.3 alias, a relative or full path, a link, another
// drive letter over the same folder); a rename that replaces a file; a
// delete that follows a link into the folder it points to; a mass command
// that leaves a half-done entry when it is stopped.
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/scenario.h"
#include "reliability/outcome_checks.h"

namespace {

const std::string Aborted = "--Aborted--";

struct LossCase {
  const char* label;
  std::function<void(scenario::Tree&)> setUp;
  std::string keys;
  std::vector<std::string> mustShow;   // texts of the output, in this order
  std::vector<std::string> removed{};  // entries the command may remove; everything else stays
  // A command stopped part-way: the keys of the whole command (run in a
  // tree of its own) and how many entries must be done and left over.
  std::string finishedKeys{};
  int minDone = 0;
  int minPending = 0;
  bool pty = false;
  bool driveDOverC = false;   // D: is a second letter for C:'s folder
};

void PrintTo(const LossCase& c, std::ostream* os) { *os << c.label; }

// The logged directory of the refusal cases: C:\HERE, so that "." and ".."
// are entries and the directory has spellings through its parent.
constexpr const char* Here = "HERE";

void textFiles(scenario::Tree& tree, const std::vector<std::string>& names) {
  for (const std::string& name : names) tree.file(name, "the only copy of " + name + "\r\n");
}

// n sparse files of size bytes: a copy takes a while, the disk keeps none.
void sparseFiles(scenario::Tree& tree, int n, off_t size) {
  for (int i = 0; i < n; ++i) {
    const std::string path = tree.path(std::string(1, static_cast<char>('A' + i)) + ".DAT");
    tree.file(std::string(1, static_cast<char>('A' + i)) + ".DAT", "");
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
  }
}

// Large enough that a mass squeeze or unsqueeze is still at its second
// file when the key typed after the first one's name arrives, even on a
// loaded machine: the coders run at hundreds of MB/s.
// The files of a stopped command and of the finished one it is held
// against are made one after the other: a fixed date keeps the squeezed
// outputs, which carry their source's date, the same in both.
constexpr scenario::DosStamp BigStamp{1991, 5, 17, 13, 45, 10};
std::string bigText(int which) { return reltest::sampleText(8 * 1024 * 1024 + static_cast<std::size_t>(which)); }

std::vector<LossCase> cases() {
  return {
      // ------------------------------------------------ refused outright
      {"CopyOntoItselfInEverySpelling",
       [](scenario::Tree& tree) {
         tree.file("HERE/A.TXT", "the only copy\r\n", "", scenario::DosStamp{1987, 8, 24, 13, 45, 10});
         tree.file("HERE/Long Name.txt", "the long one\r\n");
         tree.symlink("HERE/LINK.TXT", "A.TXT");
         tree.symlink("HERE/SELF", ".");
       },
       // Entries: . .. A.TXT LINK.TXT LONGNA~1.TXT SELF. A destination that
       // starts with ".." counts as a directory, so the name is added to it.
       "  CA.TXT\rCa.txt\rC.\\A.TXT\rC\\HERE\\A.TXT\rCC:\\HERE\\A.TXT\rCC:A.TXT\rC..\\HERE\\A.TXT\r"
       "CSELF\\A.TXT\rCLINK.TXT\rCD:\\HERE\\A.TXT\rC.\r  CLong Name.txt\rClong name.TXT\rX",
       {"File \"A.TXT\" NOT COPIED", "File \"a.txt\" NOT COPIED", "File \".\\A.TXT\" NOT COPIED",
        "File \"\\HERE\\A.TXT\" NOT COPIED", "File \"C:\\HERE\\A.TXT\" NOT COPIED", "File \"C:A.TXT\" NOT COPIED",
        // "..\\HERE\\A.TXT" is looked up like any path; it was once taken for a
        // directory and shown with the name joined on again.
        "File \"..\\HERE\\A.TXT\" NOT COPIED", "File \"SELF\\A.TXT\" NOT COPIED", "File \"LINK.TXT\" NOT COPIED",
        "File \"D:\\HERE\\A.TXT\" NOT COPIED", "File \".\\A.TXT\" NOT COPIED", "File \"Long Name.txt\" NOT COPIED",
        "File \"long name.TXT\" NOT COPIED"},
       {}, {}, 0, 0, false, true},
      // A.TQT squeezes to the name A.TQT: into its own directory, in any
      // spelling, the output would be the input.
      {"SqueezeOntoItself",
       [](scenario::Tree& tree) { tree.file("HERE/A.TQT", reltest::sampleText(5000)); },
       "  TQS.\rAQSC:\\HERE\rAQSD:\\HERE\rX",
       {"NOT COPIED", "NOT COPIED", "NOT COPIED"},
       {}, {}, 0, 0, false, true},
      // R.TXT is squeezed and names itself as the file it restores to.
      {"UnsqueezeOntoItself",
       [](scenario::Tree& tree) {
         tree.file("HERE/R.TXT", reltest::squeezedByProgram("R.TXT", reltest::sampleText(5000)));
       },
       "  TQU.\rAQU..\\HERE\rX",
       {"(R.TXT)", "NOT COPIED", "(R.TXT)", "NOT COPIED"}},
      {"EraseOfDotAndDotDot",
       [](scenario::Tree& tree) { textFiles(tree, {"HERE/A.TXT"}); },
       "D D X",
       {"Can't erase . or ..!", "Can't erase . or ..!"}},
      {"RenameOntoAnExistingName",
       [](scenario::Tree& tree) { textFiles(tree, {"HERE/A.TXT", "HERE/B.TXT", "HERE/Long Name.txt"}); },
       // Entries: . .. A.TXT B.TXT LONGNA~1.TXT
       "  RB.TXT\rRb.txt\rRLONGNA~1.TXT\rRLong Name.txt\rR..\\HERE\\B.TXT\rX",
       {"File cannot be renamed!", "File cannot be renamed!", "File cannot be renamed!", "File cannot be renamed!",
        "File cannot be renamed!"}},
      // M into the logged directory is refused, also through a link to
      // it (a link is the folder it points to); through another drive
      // letter over the same folder each file is refused as a copy onto
      // itself.
      {"MassCopyIntoTheLoggedDirectory",
       [](scenario::Tree& tree) {
         textFiles(tree, {"HERE/A.TXT", "HERE/B.TXT"});
         tree.symlink("HERE/SELF", ".");
       },
       "  TTM.\rMC:\rM\\HERE\rM..\\HERE\rMSELF\rAMD:\\HERE\rX",
       {"Cannot copy to path \".\"", "Cannot copy to path \"C:\"", "Cannot copy to path \"\\HERE\"",
        "Cannot copy to path \"..\\HERE\"", "Cannot copy to path \"SELF\"",
        "File \"D:\\HERE\\A.TXT\" NOT COPIED", "File \"D:\\HERE\\B.TXT\" NOT COPIED"},
       {}, {}, 0, 0, false, true},
      // D on links removes the links; what they point to stays whole.
      {"DeleteThroughLinks",
       [](scenario::Tree& tree) {
         textFiles(tree, {"HERE/SUB/S.TXT", "HERE/SUB/T.TXT"});
         tree.symlink("HERE/LINK", "SUB");
         tree.symlink("HERE/LINKF.TXT", "SUB/S.TXT");
       },
       // Entries: . .. LINK LINKF.TXT SUB
       "  DYDYX",   // the entry after a deleted one becomes current
       {"Delete directory? Y", "Delete file? Y"},
       {"HERE/LINK", "HERE/LINKF.TXT"}},
      // A folder emptied by D keeps what a link inside it points to.
      {"DeleteOfAFolderHoldingALink",
       [](scenario::Tree& tree) {
         textFiles(tree, {"HERE/SUB/S.TXT", "HERE/KEEP/K.TXT"});
         tree.symlink("HERE/SUB/INNER", "../KEEP");
       },
       // Entries: . .. KEEP SUB
       "   DYYX",
       {"Delete directory? Y", "Delete all files? Y"},
       {"HERE/SUB/S.TXT"}},

      // ------------------------------------------ stopped in the middle
      // Ctrl-X, X, Ctrl-C or Esc typed while a mass command runs stops it
      // before its next entry.
      {"MassCopyStopped",
       [](scenario::Tree& tree) {
         sparseFiles(tree, 6, 8 * 1024 * 1024);
         tree.dir("OUT");
       },
       "TTTTTTMOUT\r" + scenario::waitFor("to OUT\\B.DAT") + "\x18" + scenario::waitFor(Aborted) + "X",
       {"Copying  --> C:A", Aborted},
       {}, "TTTTTTMOUT\rX", 1, 1, true},
      {"SqueezeStopped",
       [](scenario::Tree& tree) {
         for (int i = 1; i <= 3; ++i) tree.file("BIG" + std::to_string(i) + ".TXT", bigText(i), "", BigStamp);
         tree.dir("OUT");
       },
       "TTTQSOUT\r" + scenario::waitFor("(BIG1.TQT)") + "X" + scenario::waitFor(Aborted) + "X",
       {"(BIG1.TQT)", Aborted},
       {}, "TTTQSOUT\rX", 1, 1, true},
      {"UnsqueezeStopped",
       [](scenario::Tree& tree) {
         for (int i = 1; i <= 3; ++i) {
           const std::string name = "BIG" + std::to_string(i);
           tree.file(name + ".TQT", reltest::squeezedByProgram(name + ".TXT", bigText(i)), "", BigStamp);
         }
         tree.dir("OUT");
       },
       "TTTQUOUT\r" + scenario::waitFor("(BIG1.TXT)") + "\x03" + scenario::waitFor(Aborted) + "X",
       {"(BIG1.TXT)", Aborted},
       {}, "TTTQUOUT\rX", 1, 1, true},
      // E with prompts: the first file is deleted, the key typed with the
      // answer stops the rest.
      {"EraseStopped",
       [](scenario::Tree& tree) { textFiles(tree, {"A.TXT", "B.TXT", "C.TXT"}); },
       "TTTETY" + scenario::waitFor("Delete file? ") + "YX" + scenario::waitFor(Aborted) + "X",
       {"Deleting --> C:A       .TXT    Delete file? Y", Aborted},
       {}, "TTTETYYYYX", 1, 2, true},
      {"EraseStoppedAtOnce",
       [](scenario::Tree& tree) { textFiles(tree, {"A.TXT", "B.TXT", "C.TXT"}); },
       "TTTETN\x1b" + scenario::waitFor(Aborted) + "X",
       {Aborted},
       {}, "TTTETNX", 0, 3, true},
      {"AttributesStopped",
       [](scenario::Tree& tree) { textFiles(tree, {"A.TXT", "B.TXT", "C.TXT"}); },
       "TTTYR\rX" + scenario::waitFor(Aborted) + "X",
       {Aborted},
       {}, "TTTYR\rX", 0, 3, true},
      {"WildcardTagStopped",
       [](scenario::Tree& tree) { textFiles(tree, {"A.TXT", "B.TXT", "C.TXT"}); },
       "W*.TXT\rX" + scenario::waitFor(Aborted) + "X",
       {Aborted},
       {}, "W*.TXT\rX", 0, 0, true},
      {"RetagStopped",
       [](scenario::Tree& tree) {
         textFiles(tree, {"A.TXT", "B.TXT"});
         tree.dir("OUT");
       },
       "TTMOUT\r" + scenario::waitFor("to OUT\\B.TXT") + scenario::pause(200) + "AX" + scenario::waitFor(Aborted) +
           "X",
       {"Copying  --> C:B", Aborted},
       {}, "TTMOUT\rAX", 0, 0, true},
  };
}

class NothingLost : public ::testing::TestWithParam<LossCase> {};

scenario::Run runOf(const LossCase& c, const scenario::Tree& tree, const std::string& keys, bool pty) {
  scenario::Run run;
  run.keys = keys;
  run.pty = pty;
  run.timeoutMs = 20000;
  if (c.finishedKeys.empty()) run.cwd = Here;
  if (c.driveDOverC) run.env = {{"VORDEL_DRIVES", "C=" + tree.root() + ";D=" + tree.root()}};
  return run;
}

TEST_P(NothingLost, EveryFileIsWholeAfterwards) {
  const LossCase& c = GetParam();
  scenario::Tree tree;
  c.setUp(tree);
  const std::string before = tree.listing();

  // What the command may leave: the finished command's tree, or the tree
  // before without the entries it may remove.
  std::string finished;
  if (!c.finishedKeys.empty()) {
    scenario::Tree whole;
    c.setUp(whole);
    const scenario::Result done = scenario::run(whole, runOf(c, whole, c.finishedKeys, false));
    ASSERT_EQ(done.status, 0) << done.errors;
    finished = whole.listing();
  } else {
    finished = reltest::withoutEntries(before, c.removed);
    ASSERT_EQ(reltest::compareOutcome(before, finished, before).pending, static_cast<int>(c.removed.size()))
        << "an entry to remove is not in the tree";
  }

  const scenario::Result r = scenario::run(tree, runOf(c, tree, c.keys, c.pty));

  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.errors, "");
  const std::string shown = c.pty ? scenario::stripCR(r.output) : r.output;
  std::size_t from = 0;
  for (const std::string& text : c.mustShow) {
    const std::size_t at = shown.find(text, from);
    EXPECT_NE(at, std::string::npos) << "missing: " << text << "\n" << scenario::visible(shown);
    if (at != std::string::npos) from = at + text.size();
  }
  const reltest::Outcome outcome = reltest::compareOutcome(before, finished, tree.listing());
  EXPECT_EQ(outcome.strays, "") << "after:\n" << tree.listing();
  EXPECT_GE(outcome.done, c.minDone);
  EXPECT_GE(outcome.pending, c.minPending);
  if (c.finishedKeys.empty()) {
    EXPECT_EQ(outcome.pending, 0) << "an entry that may go is still there";
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, NothingLost, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<LossCase>& p) { return std::string(p.param.label); });

}  // namespace
