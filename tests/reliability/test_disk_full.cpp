// A disk that fills up in the middle of a write, for every command that
// writes a file: C, M, Q then S, Q then U, and the extraction of a member
// of each packing method (C and M while zoomed). The disk fills at several
// points of the output (a file-size limit on the program, as `ulimit -f`):
// before the first byte, after it, in the middle, one byte short, and at
// the edges of the copy buffer. Each run must show message 3, leave no
// partial output behind, and change nothing else: every entry of the tree
// is as it was, or as the command leaves it when it has room. A file that
// the output was to replace is left exactly as it was: the new file is
// written beside it and put in its place only once complete.
//
// The faults this guards against: a write that comes up short taken for a
// whole one (a truncated file left looking complete), a partial output
// kept, a full disk reported as success, an output deleted by name that
// turns out to be the source, or an old file lost with the new one.
#include <sys/stat.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/arc_builder.h"
#include "support/scenario.h"
#include "reliability/outcome_checks.h"

namespace {

constexpr long long CopyBuffer = 65520;
const std::string NoSpace = "\a\nInsufficient space left on C: (";

struct DiskFullCase {
  const char* label;
  std::function<void(scenario::Tree&)> setUp;
  std::string keys;
  std::string output;                   // the output the limit cuts short, as the program names it
  std::vector<long long> moreLimits{};  // beside 0, 1, half and one short of the output's size
  bool replacesAFile = false;           // the output's name holds an old file, which must survive
};

void PrintTo(const DiskFullCase& c, std::ostream* os) { *os << c.label; }

// Binary bytes in which every value occurs, 0x90 (the run marker) included.
std::string binary(std::size_t bytes) {
  std::string out(bytes, '\0');
  unsigned value = 7;
  for (char& c : out) {
    value = value * 1103515245u + 12345u;
    c = static_cast<char>(value >> 16);
  }
  return out;
}

const std::string MemberText = reltest::sampleText(20000);

arctest::Member memberOfMethod(const std::string& name, int method, const std::string& content) {
  if (method == 4 || method == 8 || method == 9) {
    arctest::Member member;
    member.name = name;
    member.method = method;
    member.length = static_cast<std::uint32_t>(content.size());
    member.crc = arctest::crc16Bitwise(content);
    member.packed = method == 4 ? reltest::squeezedMemberData(reltest::squeezedByProgram(name, content))
                                : arctest::literalCodes(content, method);
    return member;
  }
  return arctest::packedMember(name, method, content);
}

// A text long enough to be written in several chunks, the writes made
// while later bytes are decoded or encoded.
const std::string LongText = reltest::sampleText(700000);

DiskFullCase extraction(const char* label, int method, const std::string& text = MemberText) {
  return {label,
          [method, &text](scenario::Tree& tree) {
            tree.file("DATA.ARC", arctest::archive({memberOfMethod("BODY.TXT", method, text)}));
            tree.dir("OUT");
          },
          "ZCOUT\rZX", "OUT/body.txt"};
}

std::vector<DiskFullCase> cases() {
  std::vector<DiskFullCase> all = {
      {"CopyOfOneBlock",
       [](scenario::Tree& tree) {
         tree.file("A.DAT", binary(5000), "", scenario::DosStamp{1990, 3, 4, 5, 6, 8});
         tree.dir("OUT");
       },
       // A copy into a directory keeps its source's host name, A.DAT.
       "COUT\rX", "OUT/A.DAT"},
      // Three reads of the buffer: the limit falls inside the first block,
      // at its end (the second write gets nothing) and inside the last.
      {"CopyOfThreeBlocks",
       [](scenario::Tree& tree) {
         tree.file("A.DAT", binary(150000), "R");
         tree.dir("OUT");
       },
       "COUT\rX", "OUT/A.DAT", {CopyBuffer, CopyBuffer + 1, 2 * CopyBuffer}},
      // Over an existing file, for every writer: the old file stays as it
      // was (read-only and dated, for the copy).
      {"CopyOverAnExistingFile",
       [](scenario::Tree& tree) {
         tree.file("A.DAT", binary(5000));
         tree.file("OUT/A.DAT", "the old one", "R", scenario::DosStamp{1989, 1, 2, 3, 4, 6});
       },
       "COUT\rX", "OUT/A.DAT", {}, true},
      {"MassCopyOverAnExistingFile",
       [](scenario::Tree& tree) {
         tree.file("B.DAT", binary(5000));
         tree.file("OUT/B.DAT", "the old one");
       },
       "TMOUT\rX", "OUT/B.DAT", {}, true},
      {"SqueezeOverAnExistingFile",
       [](scenario::Tree& tree) {
         tree.file("BIG.TXT", reltest::sampleText(100000));
         tree.file("OUT/BIG.TQT", "the old one");
       },
       "TQSOUT\rX", "OUT/BIG.TQT", {}, true},
      {"UnsqueezeOverAnExistingFile",
       [](scenario::Tree& tree) {
         tree.file("BIG.TQT", reltest::squeezedByProgram("BIG.TXT", reltest::sampleText(100000)));
         tree.file("OUT/BIG.TXT", "the old one");
       },
       "TQUOUT\rX", "OUT/BIG.TXT", {}, true},
      {"ExtractOverAnExistingFile",
       [](scenario::Tree& tree) {
         tree.file("DATA.ARC", arctest::archive({memberOfMethod("BODY.TXT", 8, MemberText)}));
         tree.file("OUT/BODY.TXT", "the old one");
       },
       "ZCOUT\rZX", "OUT/BODY.TXT", {}, true},
      // The first tagged file fits under the higher limits and is done; the
      // second fills the disk; the third is not tried.
      {"MassCopy",
       [](scenario::Tree& tree) {
         tree.file("A.DAT", binary(100));
         tree.file("B.DAT", binary(5000));
         tree.file("C.DAT", binary(200));
         tree.dir("OUT");
       },
       "TTTMOUT\rX", "OUT/B.DAT"},
      {"SqueezeOfText",
       [](scenario::Tree& tree) {
         tree.file("BIG.TXT", reltest::sampleText(100000));
         tree.dir("OUT");
       },
       "TQSOUT\rX", "OUT/big.tqt"},
      // Squeezed into several chunks, written while the rest is encoded.
      {"SqueezeOfALongText",
       [](scenario::Tree& tree) {
         tree.file("BIG.TXT", LongText);
         tree.dir("OUT");
       },
       "TQSOUT\rX", "OUT/big.tqt"},
      {"UnsqueezeOfText",
       [](scenario::Tree& tree) {
         tree.file("BIG.TQT", reltest::squeezedByProgram("BIG.TXT", reltest::sampleText(100000)));
         tree.dir("OUT");
       },
       "TQUOUT\rX", "OUT/big.txt"},
      extraction("ExtractStoredOld", 1),
      extraction("ExtractStored", 2),
      extraction("ExtractPacked", 3),
      extraction("ExtractSqueezed", 4),
      extraction("ExtractCrunchedOldHash", 5),
      extraction("ExtractCrunchedPackedOldHash", 6),
      extraction("ExtractCrunchedPackedNewHash", 7),
      extraction("ExtractCrunchedDynamic", 8),
      extraction("ExtractSquashed", 9),
      extraction("ExtractLongStored", 2, LongText),
      extraction("ExtractLongCrunched", 8, LongText),
      extraction("ExtractLongSquashed", 9, LongText),
      // M on tagged members: the first member is extracted, the second
      // (crunched) fills the disk.
      {"MassExtraction",
       [](scenario::Tree& tree) {
         tree.file("DATA.ARC", arctest::archive({memberOfMethod("A.TXT", 2, "a short member\r\n"),
                                                 memberOfMethod("B.TXT", 8, MemberText)}));
         tree.dir("OUT");
       },
       "ZTTMOUT\rZX", "OUT/b.txt"},
  };
  return all;
}

class DiskFull : public ::testing::TestWithParam<DiskFullCase> {};

TEST_P(DiskFull, LeavesNoPartialOutputAndTheSourceUnchanged) {
  const DiskFullCase& c = GetParam();

  // With room: the command writes its output, whose size sets the limits.
  scenario::Tree finished;
  c.setUp(finished);
  scenario::Run whole;
  whole.keys = c.keys;
  const scenario::Result done = scenario::run(finished, whole);
  ASSERT_EQ(done.status, 0) << done.errors;
  ASSERT_EQ(done.output.find(NoSpace), std::string::npos) << scenario::visible(done.output);
  struct stat st {};
  ASSERT_EQ(::stat(finished.path(c.output).c_str(), &st), 0) << c.output << " was not written\n"
                                                             << scenario::visible(done.output);
  const long long size = st.st_size;
  ASSERT_GT(size, 2);

  std::set<long long> limits = {0, 1, size / 2, size - 1};
  for (long long limit : c.moreLimits) {
    if (limit < size) limits.insert(limit);
  }
  for (long long limit : limits) {
    SCOPED_TRACE("file-size limit " + std::to_string(limit) + " of " + std::to_string(size));
    scenario::Tree tree;
    c.setUp(tree);
    const std::string before = tree.listing();
    scenario::Run cut;
    cut.keys = c.keys;
    cut.fileSizeLimit = limit;

    const scenario::Result r = scenario::run(tree, cut);

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, "");
    const std::size_t message = r.output.find(NoSpace);
    EXPECT_NE(message, std::string::npos) << scenario::visible(r.output);
    EXPECT_EQ(r.output.find(NoSpace, message + 1), std::string::npos) << "message 3 more than once";
    if (c.replacesAFile) {
      EXPECT_EQ(tree.read(c.output), "the old one") << "the old file is lost";
    } else {
      EXPECT_FALSE(tree.exists(c.output)) << "the partial output is left";
    }
    const reltest::Outcome outcome = reltest::compareOutcome(before, finished.listing(), tree.listing());
    EXPECT_EQ(outcome.strays, "") << "before:\n" << before << "after:\n" << tree.listing();
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, DiskFull, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<DiskFullCase>& p) { return std::string(p.param.label); });

}  // namespace
