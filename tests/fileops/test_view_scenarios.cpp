// V and P run for real: where the page pause falls (the line and column
// counting at its edges), the keys of the pause, the text filter, squeezed
// files and archive members, the printer, a patched page length, and the
// keys polled while the viewer runs (Ctrl-S, abort) under a terminal.
//
// In pipe mode the pause reads the next script key; an abort key there ends
// the view, so the text shown up to the first pause tells where it fell.
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/arc_builder.h"
#include "support/scenario.h"
#include "squeeze/sq_test_support.h"

namespace {

const std::string HelpLine = "Press ^S to pause, ^X to abort, L for line, any key to go to next screen\n";

// Lines "L01\r\n" ... of a text, numbered from first.
std::string numberedLines(int count, int first = 1) {
  std::string out;
  for (int i = first; i < first + count; ++i) {
    out += (i < 10 ? "L0" : "L") + std::to_string(i) + "\r\n";
  }
  return out;
}

// The text before the n-th line feed of text.
std::string beforeLineFeed(const std::string& text, int n) {
  std::size_t at = std::string::npos;
  for (int i = 0; i < n; ++i) at = text.find('\n', at + 1);
  return text.substr(0, at);
}

// What the viewer wrote: from its key-help line to the current-file line
// that the browse loop shows after it.
std::string shownText(const std::string& output) {
  const std::size_t start = output.find(HelpLine);
  if (start == std::string::npos) return "(no help line) " + output;
  const std::size_t from = start + HelpLine.size();
  const std::size_t end = output.rfind("\n   1. ");
  if (end == std::string::npos || end < from) return "(no entry line after the view) " + output;
  return output.substr(from, end - from);
}

using scenario::runWithKeys;

// ------------------------------------------------------------ page pause

struct PageCase {
  const char* label;
  std::string text;
  std::string keys;        // typed after V
  std::string shown;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.label; }

class ViewPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(ViewPage, ShowsTheTextUpToWhereTheKeysStopIt) {
  const PageCase& c = GetParam();
  scenario::Tree tree;
  tree.file("T.TXT", c.text);
  scenario::Result r = runWithKeys(tree, "V" + c.keys);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(scenario::visible(shownText(r.output)), scenario::visible(c.shown));
}

std::string withLine(int at, const std::string& line, int count = 30) {
  // count numbered lines, the one numbered at replaced by line.
  return numberedLines(at - 1) + line + "\r\n" + numberedLines(count - at, at + 1);
}

const std::string Long80(80, 'x');
const std::string Long79(79, 'x');
const std::string Long81(81, 'x');
const std::string Sixty = numberedLines(60);

INSTANTIATE_TEST_SUITE_P(
    Counting, ViewPage,
    ::testing::Values(
        // 24 lines fill a screen: the pause comes at the 24th line feed,
        // before it is written.
        PageCase{"ScreenOfShortLines", numberedLines(30), "X", beforeLineFeed(numberedLines(30), 24)},
        // A later line of 80 characters and CR LF counts twice: the CR
        // starts a line in the count, the LF another.
        PageCase{"Line80CountsTwo", withLine(2, Long80), "X", beforeLineFeed(withLine(2, Long80), 23)},
        PageCase{"Line79CountsOnce", withLine(2, Long79), "X", beforeLineFeed(withLine(2, Long79), 24)},
        // The first line starts its column at -1: it holds one more.
        PageCase{"FirstLine80CountsOnce", withLine(1, Long80), "X", beforeLineFeed(withLine(1, Long80), 24)},
        PageCase{"FirstLine81CountsTwo", withLine(1, Long81), "X", beforeLineFeed(withLine(1, Long81), 23)},
        // Text with no line end wraps when the column reaches 80: the
        // first row holds 81 characters (its column starts at -1), and so
        // does every later one (the character that wraps starts it at 0).
        // The 24th wrap comes at character 82 + 23 * 81 = 1945.
        PageCase{"UnbrokenTextWraps", std::string(80 * 30, 'w'), "X", std::string(1944, 'w')},
        // Any key shows the next screen (24 more line feeds); L one line
        // more; the abort key ends the view.
        PageCase{"SpaceThenLThenAbort", Sixty, " LX", beforeLineFeed(Sixty, 49)},
        PageCase{"LowerCaseLThenEscape", Sixty, "l\x1b", beforeLineFeed(Sixty, 25)},
        PageCase{"ControlCAborts", Sixty, "\x03", beforeLineFeed(Sixty, 24)}),
    [](const ::testing::TestParamInfo<PageCase>& p) { return std::string(p.param.label); });

// ------------------------------------------------------------ filter

struct FilterCase {
  const char* label;
  std::string text;
  std::string shown;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.label; }

class ViewFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ViewFilter, ShowsTheTextAsFiltered) {
  const FilterCase& c = GetParam();
  scenario::Tree tree;
  tree.file("T.TXT", c.text);
  scenario::Result r = runWithKeys(tree, "V");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(scenario::visible(shownText(r.output)), scenario::visible(c.shown));
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, ViewFilter,
    ::testing::Values(
        // A tab at the very start writes one blank (column -1 to 0); at the
        // start of a later line eight; after three characters five.
        FilterCase{"Tabs", "\tA\r\n\tB\r\nabc\tC\r\n", " A\r\n        B\r\nabc     C\r\n"},
        // Bit 7 is dropped: C1h shows as A, 9Fh as the soft hyphen '-',
        // and 9Ah ends the text as 1Ah does.
        FilterCase{"TopBitDropped", "A\xC1\x9F" "B\x1F" "C\x9A" "DE", "AA-B-C"},
        FilterCase{"ControlZEnds", "X\x1AY", "X"},
        FilterCase{"ControlCodesPassThrough", std::string("a\x07\x08\x0c\x1b" "b\0c", 8),
                   std::string("a\x07\x08\x0c\x1b" "b\0c", 8)},
        FilterCase{"EmptyFileShowsOnlyTheHeaderLines", "", ""}),
    [](const ::testing::TestParamInfo<FilterCase>& p) { return std::string(p.param.label); });

// A directory is not viewed: no line, no help, nothing.
TEST(View, DirectoryShowsNothing) {
  scenario::Tree tree;
  tree.dir("SUB");
  scenario::Result r = runWithKeys(tree, "VPX");
  EXPECT_NE(r.output.find(" : V\n   1.  <SUB"), std::string::npos) << scenario::visible(r.output);
  EXPECT_EQ(r.output.find(HelpLine), std::string::npos);
  EXPECT_EQ(r.printer, "");
}

// A name whose file cannot be opened (a link to nothing): message 4, and
// the command is abandoned.
TEST(View, FileThatCannotBeOpenedIsReported) {
  scenario::Tree tree;
  tree.symlink("GONE.TXT", "nowhere");
  scenario::Result r = runWithKeys(tree, "VX");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find(" : V\n\a\nCan't open file \"GONE.TXT\".\n\n   1. C:GONE    .TXT      0K : X"),
            std::string::npos)
      << scenario::visible(r.output);
}

// ------------------------------------------------------------ squeezed files

// Decoded, announced by its stored name, and counted from line 1: the
// pause comes one line earlier than for the plain text.
TEST(ViewSqueezed, ShowsTheDecodedTextAfterTheStoredName) {
  scenario::Tree tree;
  const std::string text = numberedLines(30);
  tree.file("T.TQT", sqtest::squeezedText(text, "NOTES.TXT"));
  scenario::Result r = runWithKeys(tree, "VX");
  EXPECT_NE(r.output.find(" : V\nOriginal filename (NOTES.TXT)\n" + HelpLine), std::string::npos)
      << scenario::visible(r.output);
  EXPECT_EQ(scenario::visible(shownText(r.output)), scenario::visible(beforeLineFeed(text, 23)));
}

// P prints the decoded text whole, without the name line and without pauses.
TEST(ViewSqueezed, PrintsTheDecodedText) {
  scenario::Tree tree;
  const std::string text = numberedLines(60);
  tree.file("T.TQT", sqtest::squeezedText(text, "NOTES.TXT"));
  scenario::Result r = runWithKeys(tree, "PX");
  EXPECT_EQ(r.printer, text);
  EXPECT_EQ(r.output.find("Original filename"), std::string::npos);
}

// ------------------------------------------------------------ printer

// P sends the filtered text to the printer, with no pauses: the key after
// P reaches the browse loop.
TEST(Print, SendsTheWholeFilteredTextWithoutPauses) {
  scenario::Tree tree;
  tree.file("T.TXT", Sixty + "\tend\x9f\x1a" "after");
  scenario::Result r = runWithKeys(tree, "PX");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.printer, Sixty + "        end-");
  EXPECT_EQ(r.output.find(HelpLine), std::string::npos);
  const std::string tail = " : P\n\n   1. C:T       .TXT      2K : X";
  ASSERT_GE(r.output.size(), tail.size());
  EXPECT_EQ(r.output.substr(r.output.size() - tail.size()), tail) << scenario::visible(r.output);
}

// A printer that cannot be opened is reported at once; nothing waits.
TEST(Print, UnopenablePrinterIsReported) {
  scenario::Tree tree;
  tree.file("T.TXT", "text\r\n");
  scenario::Run run;
  run.keys = "PX";
  run.env = {{"VORDEL_PRINTER", tree.scratch() + "/no/such/folder/printer.txt"}};
  run.timeoutMs = 10000;
  scenario::Result r = scenario::run(tree, run);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  const std::string shown = scenario::visible(r.output);
  EXPECT_NE(shown.find(" : P<BEL>\nCan't open the printer ("), std::string::npos) << shown;
  EXPECT_NE(shown.find(").\n\n   1. C:T       .TXT      2K : X"), std::string::npos) << shown;
}

// A printer that fails part-way (its file reaches the file-size limit, its
// command ends with a failure) is reported when it fails; the print stops.
TEST(Print, FailingPrinterIsReported) {
  const std::string text = numberedLines(99) + numberedLines(99) + numberedLines(99);   // 1,485 bytes
  struct Case {
    const char* label;
    long long sizeLimit;
    const char* printer;        // VORDEL_PRINTER, or "" for the harness's file
    std::size_t printed;        // bytes that reached the printer file
  };
  for (const Case& c : {Case{"file cannot grow", 1000, "", 1000},
                        Case{"command fails", -1, "|cat >/dev/null; exit 3", 0}}) {
    SCOPED_TRACE(c.label);
    scenario::Tree tree;
    tree.file("T.TXT", text);
    scenario::Run run;
    run.keys = "PX";
    run.fileSizeLimit = c.sizeLimit;
    if (*c.printer != '\0') run.env = {{"VORDEL_PRINTER", c.printer}};
    scenario::Result r = scenario::run(tree, run);
    EXPECT_EQ(r.status, 0);
    const std::string shown = scenario::visible(r.output);
    EXPECT_NE(shown.find(" : P\n<BEL>\nPrinter error ("), std::string::npos) << shown;
    EXPECT_NE(shown.find(").\n\n   1. C:T       .TXT      2K : X"), std::string::npos) << shown;
    EXPECT_EQ(r.printer, text.substr(0, c.printed));
  }
}

// ------------------------------------------------------------ members

// Every method of the archive format, shown through its byte source while
// zoomed, and printed; a member whose CRC is wrong is shown all the same,
// without a message.
TEST(ViewMember, EveryMethodShowsItsText) {
  const std::string text = "Member text\r\nwith a\ttab and a second line\r\n" + numberedLines(5);
  std::vector<arctest::Member> members;
  for (int method : {1, 2, 3, 5, 6, 7}) {
    members.push_back(arctest::packedMember("M" + std::to_string(method) + ".TXT", method, text));
  }
  for (int method : {8, 9}) {
    arctest::Member m;
    m.name = "M" + std::to_string(method) + ".TXT";
    m.method = method;
    m.packed = arctest::literalCodes(text, method);
    m.length = static_cast<std::uint32_t>(text.size());
    m.crc = arctest::crc16Bitwise(text);
    members.push_back(m);
  }
  {
    // Method 4: the squeezed data without magic, checksum and name.
    arctest::Member m;
    m.name = "M4.TXT";
    m.method = 4;
    const std::string file = sqtest::squeezedText(text, "X");
    m.packed = file.substr(sqtest::fileHeader(0, "X").size());
    m.length = static_cast<std::uint32_t>(text.size());
    m.crc = arctest::crc16Bitwise(text);
    members.push_back(m);
  }
  arctest::Member bad = arctest::packedMember("BADCRC.TXT", 2, text);
  bad.crc = static_cast<std::uint16_t>(bad.crc ^ 0x5A5A);
  members.push_back(bad);

  scenario::Tree tree;
  tree.file("ALL.ARC", arctest::archive(members));
  std::string keys = "Z";
  for (std::size_t i = 0; i < members.size(); ++i) keys += "V\r";
  keys += "PZX";
  scenario::Result r = runWithKeys(tree, keys);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("CRC failed"), std::string::npos) << "the viewer checks no CRC";

  // The tab after "with a" moves on to column 8.
  const std::string expected = "Member text\r\nwith a  tab and a second line\r\n" + numberedLines(5);
  std::size_t from = 0;
  for (const arctest::Member& m : members) {
    SCOPED_TRACE(m.name);
    const std::size_t help = r.output.find(HelpLine, from);
    ASSERT_NE(help, std::string::npos);
    const std::size_t start = help + HelpLine.size();
    EXPECT_EQ(scenario::visible(r.output.substr(start, expected.size())), scenario::visible(expected));
    from = start;
  }
  // The last Enter wraps around to the first member, which P prints.
  EXPECT_EQ(r.printer, expected);
}

// ------------------------------------------------------------ patched page

// The page length comes from the option block in the program file: a copy
// of the program with viewLines patched to 5 pauses after five lines.
std::string patchedProgram(const scenario::Tree& tree, std::uint16_t viewLines) {
  std::ifstream in(VORDEL_BINARY, std::ios::binary);
  std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string marker("Option Start-->\0", 16);
  const std::size_t at = program.find(marker);
  EXPECT_NE(at, std::string::npos) << "no option block in the program file";
  EXPECT_EQ(program.find(marker, at + 1), std::string::npos) << "two option blocks";
  if (at == std::string::npos) return VORDEL_BINARY;
  program[at + 18] = static_cast<char>(viewLines & 0xFF);
  program[at + 19] = static_cast<char>(viewLines >> 8);
  const std::string path = tree.scratch() + "/vordel-patched";
  std::ofstream(path, std::ios::binary) << program;
  chmod(path.c_str(), 0755);
  return path;
}

TEST(ViewPatched, PageLengthComesFromTheOptionBlock) {
  scenario::Tree tree;
  tree.file("T.TXT", numberedLines(30));
  scenario::Run run;
  run.program = patchedProgram(tree, 5);
  run.keys = "V X";
  scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(scenario::visible(shownText(r.output)), scenario::visible(beforeLineFeed(numberedLines(30), 10)));
}

// ------------------------------------------------------------ terminal

// Keys typed while the viewer runs are polled after each character. A long
// file shown without pauses (page length patched high) gives the time.
class ViewOnTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 20000; ++i) {
      char line[16];
      std::snprintf(line, sizeof line, "line %05d\r\n", i);
      text_ += line;
    }
    tree_.file("LONG.TXT", text_);
    run_.program = patchedProgram(tree_, 60000);
    run_.pty = true;
    run_.timeoutMs = 15000;
  }
  scenario::Tree tree_;
  scenario::Run run_;
  std::string text_;
};

// Ctrl-S holds the view until a key arrives, and that key is dropped: an
// abort key typed then does not stop the view, which runs to the end.
TEST_F(ViewOnTerminal, ControlSPausesAndTheNextKeyIsDropped) {
  run_.keys = "V" + scenario::waitFor("line 00100") + "\x13" + scenario::pause(300) + "X" +
              scenario::waitFor("line 19999") + scenario::pause(200) + "X";
  scenario::Result r = scenario::run(tree_, run_);
  EXPECT_FALSE(r.timedOut) << scenario::visible(r.output.substr(r.output.size() > 400 ? r.output.size() - 400 : 0));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.terminalRestored);
  EXPECT_NE(r.output.find("line 19999"), std::string::npos);
}

// An abort key typed while the view runs stops it where it is.
TEST_F(ViewOnTerminal, AbortKeyStopsTheView) {
  run_.keys = "V" + scenario::waitFor("line 00100") + "\x18" + scenario::pause(300) + "X";
  scenario::Result r = scenario::run(tree_, run_);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("line 00100"), std::string::npos);
  EXPECT_EQ(r.output.find("line 19999"), std::string::npos) << "the view ran to the end";
  EXPECT_TRUE(r.terminalRestored);
}

}  // namespace
