// Names that come from inside files reach the terminal only in a safe
// form, and archives past 4 GiB are read at the right places.
//
// The faults this guards against: a member name or the stored name of a
// squeezed file made of escape sequences that clears the screen, sets the
// window title or changes colours when it is listed or shown; such a
// stored name becoming a host file name with its control bytes; a member
// whose data lies past 4 GiB read from the bytes of an earlier member
// because its offset was summed in 32 bits.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "squeeze/sq_test_support.h"
#include "support/arc_builder.h"
#include "support/little_endian.h"
#include "support/scenario.h"

namespace {

constexpr const char* On = "\x1b[7m";
constexpr const char* Off = "\x1b[0m";

// The terminal's view of the program's output: the reverse-video
// sequences taken out. Whatever byte below 20h is left, other than the
// line feed, the carriage return and the BEL of the messages, came from a
// name.
std::string withoutReverse(std::string text) {
  for (const std::string sequence : {On, Off}) {
    for (std::size_t at = text.find(sequence); at != std::string::npos; at = text.find(sequence, at))
      text.erase(at, sequence.size());
  }
  return text;
}

void expectNoRawControl(const std::string& output) {
  const std::string seen = withoutReverse(output);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    const auto byte = static_cast<unsigned char>(seen[i]);
    const bool allowed = byte == '\n' || byte == '\r' || byte == '\a' || (byte >= 0x20 && byte < 0x7F);
    EXPECT_TRUE(allowed) << "byte " << static_cast<int>(byte) << " at " << i << ": " << scenario::visible(output);
  }
}

// One listing row of a stored member of 3 bytes, its name cells given as
// the terminal gets them and the number of columns they fill.
std::string row(const std::string& shownName, std::size_t columns) {
  return shownName + std::string(columns < 12 ? 12 - columns : 0, ' ') +
         "         3     --       0%         3  24 Aug 87   1:45p  0000\n";
}

TEST(NamesFromFiles, ZoomListingShowsStoredNamesSafely) {
  struct Case {
    const char* label;
    std::string stored;
    std::string shown;     // byte for byte
    std::size_t columns;   // what the shown name fills
  };
  const std::vector<Case> cases = {
      {"escape sequences", "\x1b[2J\x1b]0;x\x07", "^[[2J^[]0;x^G", 13},
      {"DEL", "A\x7f" "B.TXT", "A^?B.TXT", 8},
      {"line feed and carriage return", "A\nB\rC.X", "A^JB^MC.X", 9},
      {"bit-7 letters", "\xe9T\xc5.TXT", std::string(On) + "i" + Off + "T" + On + "E" + Off + ".TXT", 7},
      {"bit-7 control codes", "\x9b" "31m\xff",
       std::string(On) + "^" + Off + On + "[" + Off + "31m" + On + "^" + Off + On + "?" + Off, 7},
      {"plain", "PLAIN.TXT", "PLAIN.TXT", 9},
  };
  std::vector<arctest::Member> members;
  std::string expected;
  for (const Case& c : cases) {
    arctest::Member member;
    member.name = c.stored;
    member.packed = "abc";
    member.length = 3;
    members.push_back(member);
    expected += row(c.shown, c.columns);
  }
  scenario::Tree tree;
  tree.file("NAMES.ARC", arctest::archive(members));
  scenario::Run run;
  run.keys = "ZZX";
  const scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(r.status, 0);
  const std::size_t start = r.output.find("====\n");
  ASSERT_NE(start, std::string::npos) << scenario::visible(r.output);
  const std::string rows = r.output.substr(start + 5, expected.size());
  EXPECT_EQ(scenario::visible(rows), scenario::visible(expected));
  expectNoRawControl(r.output);
}

const std::string Hostile = "\x1b[2j\x1b]0;pwn\x07";
const std::string HostileShown = "^[[2j^[]0;pwn^G";
// What the stored name becomes as a host name: every byte that can't stand
// in a file name is '_', and the name is not cut to 8 + 3.
const std::string HostileHostName = "_[2j_]0;pwn_";
// The text of the file keeps its own escape sequences: V shows them as
// they are.
const std::string Text = "\x1b[1mbold\x1b[0m text\r\n";

TEST(NamesFromFiles, UnsqueezedStoredNameIsCleanedAndShownSafely) {
  scenario::Tree tree;
  tree.file("EVIL.TQT", sqtest::squeezedText(Text, Hostile));
  tree.dir("OUT");
  scenario::Run run;
  // EVIL.TQT sorts before OUT: tag it, back, Q U into OUT.
  run.keys = "TBQUOUT\rX";
  const scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("(" + HostileShown + ")"), std::string::npos) << scenario::visible(r.output);
  expectNoRawControl(r.output);
  ASSERT_TRUE(tree.exists("OUT/" + HostileHostName)) << tree.listing();
  EXPECT_EQ(tree.read("OUT/" + HostileHostName), Text);
}

TEST(NamesFromFiles, ViewShowsTheStoredNameSafelyAndTheTextAsItIs) {
  scenario::Tree tree;
  tree.file("EVIL.TQT", sqtest::squeezedText(Text, Hostile));
  scenario::Run run;
  run.keys = "V X";
  const scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("Original filename (" + HostileShown + ")\n"), std::string::npos)
      << scenario::visible(r.output);
  EXPECT_EQ(r.output.find("pwn\x07"), std::string::npos) << scenario::visible(r.output);
  EXPECT_NE(r.output.find(Text), std::string::npos) << scenario::visible(r.output);
}

// An archive whose first member holds nearly 4 GiB of sparse data, so that
// the second member's data lies past 4 GiB. C of the second member must
// give its own bytes.
TEST(NamesFromFiles, SecondMemberPast4GiBIsExtractedFromItsOwnBytes) {
  constexpr std::uint32_t BigPacked = 0xFFFFFFF0u;
  arctest::Member big;
  big.name = "BIG.BIN";
  big.length = BigPacked;
  std::string first = arctest::header(big);   // packed size 0 so far
  support::setLong(first, 15, BigPacked);
  const std::string content = "the second member, past 4 GiB\r\n";
  const arctest::Member second = arctest::packedMember("SECOND.TXT", 2, content);
  const std::string rest = arctest::archive({second});

  scenario::Tree tree;
  tree.file("HUGE.ARC", first);
  tree.dir("OUT");
  {
    const int fd = ::open(tree.path("HUGE.ARC").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const off_t at = static_cast<off_t>(first.size()) + BigPacked;
    const bool written = ::pwrite(fd, rest.data(), rest.size(), at) == static_cast<ssize_t>(rest.size());
    ::close(fd);
    if (!written) GTEST_SKIP() << "the file system holds no sparse file past 4 GiB";
  }
  scenario::Run run;
  // Zoom, the next member, copy it into OUT, leave.
  run.keys = "Z COUT\rZX";
  const scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output.find("CRC failed"), std::string::npos) << scenario::visible(r.output);
  ASSERT_TRUE(tree.exists("OUT/second.txt")) << scenario::visible(r.output);
  EXPECT_EQ(tree.read("OUT/second.txt"), content);
}

}  // namespace
