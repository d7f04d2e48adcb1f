// Q then S and Q then U on one file, run in-process on a temporary drive:
// every squeezed file unsqueezes to its source with the right checksum and
// the source's date, whichever way the second pass reads the source; the
// status texts; files passed on unchanged; outputs that would destroy
// their input.
#include <cstring>
#include <random>

#include "catalogue/paths.h"
#include "codecs/sq_encoder.h"
#include "console/errors.h"
#include "sq_test_support.h"
#include "squeeze/squeeze_file.h"
#include "squeeze/unsqueeze_copy.h"

namespace {

using sqtest::hex;

constexpr std::uint16_t SourceDate = (11 << 9) | (5 << 5) | 17;    // 1991-05-17
constexpr std::uint16_t SourceTime = (13 << 11) | (45 << 5) | 5;   // 13:45:10

FileEntry entryFor(std::string_view name, std::int64_t size) {
  FileEntry entry{};
  entry.name.fill(' ');
  entry.ext.fill(' ');
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::memcpy(entry.name.data(), base.data(), std::min<std::size_t>(base.size(), 8));
  if (dot != std::string_view::npos) {
    std::string_view ext = name.substr(dot + 1);
    std::memcpy(entry.ext.data(), ext.data(), std::min<std::size_t>(ext.size(), 3));
  }
  entry.attributes = 0x20;
  entry.size = size;
  entry.date = SourceDate;
  entry.time = SourceTime;
  entry.tagState = 1;
  return entry;
}

class SqRoundTrip : public sqtest::CoderTest {
 protected:
  void SetUp() override {
    sqtest::CoderTest::SetUp();
    catalogue.logSpec = "C:*.*";
    catalogue.currentDir = "C:\\";
    catalogue.loggedDrive = 2;
    std::filesystem::create_directory(root_ + "/SQ");
    std::filesystem::create_directory(root_ + "/BACK");
  }

  // Runs a command and answers what it printed; an abandon is caught and
  // shows as "<abandoned>".
  template <typename Command>
  std::string printed(Command command) {
    ::testing::internal::CaptureStdout();
    try {
      command();
    } catch (const LoopPointResume&) {
      std::string out = ::testing::internal::GetCapturedStdout();
      return out + "<abandoned>";
    }
    return ::testing::internal::GetCapturedStdout();
  }

  std::string squeezeHostFile(std::string_view name, std::string_view data, std::string_view destination) {
    writeHostFile(name, data);
    FileEntry entry = entryFor(name, static_cast<std::int64_t>(data.size()));
    return printed([&] { if (Stop stop = squeezeFile(copying(), entry, destination, false)) abandon(*stop); });
  }
  std::string unsqueezeHostFile(std::string_view name, std::string_view destination) {
    FileEntry entry = entryFor(name, static_cast<std::int64_t>(readHostFile(name).size()));
    return printed([&] { if (Stop stop = unsqueezeEntry(copying(), entry, destination, false)) abandon(*stop); });
  }

  static std::optional<dos::DirEntry> found(std::string_view path) {
    dos::DirEntry entry;
    if (!dos::findFirstPath(path, 0xFFF7, entry)) return std::nullopt;
    return entry;
  }
};

std::string text(std::size_t size) {
  static const char* words[] = {"squeeze ", "the ", "file ", "into ", "fewer ", "bytes ", "and ", "back\r\n"};
  std::mt19937 random(3);
  std::string out;
  while (out.size() < size) out += words[random() % 8];
  out.resize(size);
  return out;
}

std::string skewed(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string out;
  while (out.size() < size) {
    unsigned r = random() % 100;
    out.push_back(static_cast<char>(r < 50 ? 0 : r < 75 ? 0x90 : r < 90 ? 0xFF : random() % 256));
  }
  return out;
}

struct Sample {
  const char* label;
  std::string data;
};

// Sizes around half the buffer (32,760) and the whole buffer (65,520)
// decide whether the second pass reads the source again or replays it
// from memory.
std::vector<Sample> samples() {
  return {
      {"text", text(5000)},
      {"0x90 heavy binary", skewed(20000, 1)},
      {"long runs", std::string(70000, 'r') + "end" + std::string(1000, '\0')},
      {"one below half the buffer", text(32759)},
      {"half the buffer", text(32760)},
      {"one above half the buffer", text(32761)},
      {"the whole buffer", skewed(65520, 2)},
      {"one above the whole buffer", skewed(65521, 3)},
      {"large text", text(300000)},
      {"short", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaabbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
  };
}

TEST_F(SqRoundTrip, EverySqueezedFileUnsqueezesToItsSource) {
  bool oddStream = false, evenStream = false;
  for (const Sample& sample : samples()) {
    SCOPED_TRACE(sample.label);
    std::filesystem::remove_all(hostPath("SQ"));
    std::filesystem::remove_all(hostPath("BACK"));
    std::filesystem::create_directory(hostPath("SQ"));
    std::filesystem::create_directory(hostPath("BACK"));

    std::string said = squeezeHostFile("IN.TXT", sample.data, "C:\\SQ");
    std::string sq = readHostFile("SQ/IN.TQT");
    ASSERT_FALSE(sq.empty()) << sqtest::hex(said);
    EXPECT_EQ(readHostFile("IN.TXT"), sample.data) << "the source is untouched";

    // The file is the header and stream that the in-memory passes give,
    // then the trailer with the source's date and time.
    std::string body = squeeze(sample.data, "IN.TXT");
    std::string trailer = sqtest::bytes({0x77, 0xFF});
    sqtest::Comb::word(trailer, SourceDate);
    sqtest::Comb::word(trailer, SourceTime);
    sqtest::Comb::word(trailer, (0xFF77 + SourceDate + SourceTime) & 0xFFFF);
    EXPECT_TRUE(sq == body + trailer) << "the file differs from the in-memory passes";
    EXPECT_EQ(static_cast<unsigned char>(sq[2]) | (static_cast<unsigned char>(sq[3]) << 8), sqtest::sum16(sample.data));
    std::size_t stream = body.size() - (4 + 7 + 2 + 4 * static_cast<std::size_t>(sqtest::tree().root - 256));
    (stream % 2 ? oddStream : evenStream) = true;

    std::filesystem::rename(hostPath("SQ/IN.TQT"), hostPath("IN.TQT"));
    said = unsqueezeHostFile("IN.TQT", "C:\\BACK");
    EXPECT_EQ(said, "(IN.TXT)") << "no checksum message";
    EXPECT_TRUE(readHostFile("BACK/IN.TXT") == sample.data) << "the unsqueezed file differs";
    auto restored = found("C:\\BACK\\IN.TXT");
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->date, SourceDate);
    EXPECT_EQ(restored->time, SourceTime);
  }
  EXPECT_TRUE(oddStream && evenStream) << "the trailer is read after streams of both parities";
}

// A copy buffer too small for the header in its output region (memory was
// short at start-up) gives the same file, flushed piece by piece instead of
// overrunning the buffer, and unsqueezes the same way.
TEST_F(SqRoundTrip, SmallCopyBufferGivesTheSameFile) {
  std::string data = text(20000);
  for (int i = 0; i < 256; ++i) data.push_back(static_cast<char>(i));   // a table of 256 nodes
  squeezeHostFile("BIG.TXT", data, "C:\\SQ");
  std::string expected = readHostFile("SQ/BIG.TQT");
  ASSERT_GT(expected.size(), 1000u);

  for (std::uint32_t size : {64u, 16u}) {
    std::filesystem::remove_all(hostPath("SQ"));
    std::filesystem::remove_all(hostPath("BACK"));
    std::filesystem::create_directory(hostPath("SQ"));
    std::filesystem::create_directory(hostPath("BACK"));
    store.copyBufferSize = size;
    // The bytes after the buffer must stay as they are.
    std::fill(sqtest::testBuffer().begin() + size, sqtest::testBuffer().end(), 0xA5);
    auto untouched = [&] {
      return std::all_of(sqtest::testBuffer().begin() + size, sqtest::testBuffer().end(), [](unsigned char c) { return c == 0xA5; });
    };
    squeezeHostFile("BIG.TXT", data, "C:\\SQ");
    EXPECT_TRUE(untouched()) << "the squeeze wrote past a buffer of " << size;
    EXPECT_TRUE(readHostFile("SQ/BIG.TQT") == expected) << "buffer of " << size;
    std::filesystem::rename(hostPath("SQ/BIG.TQT"), hostPath("BIG.TQT"));
    EXPECT_EQ(unsqueezeHostFile("BIG.TQT", "C:\\BACK"), "(BIG.TXT)");
    EXPECT_TRUE(untouched()) << "the unsqueeze wrote past a buffer of " << size;
    EXPECT_TRUE(readHostFile("BACK/BIG.TXT") == data) << "buffer of " << size;
  }
}

// The status texts: " Scanning...", eleven backspaces and "Analyzing...",
// then thirteen backspaces and the output name in 15 columns, and the
// reduction (size - newSize) / (size / 100). Below 100 bytes the figure is
// (size - newSize) * 100 / size.
TEST_F(SqRoundTrip, StatusTextsAndTheReduction) {
  const std::string scanning = " Scanning...\b\b\b\b\b\b\b\b\b\b\bAnalyzing...\b\b\b\b\b\b\b\b\b\b\b\b\b";
  std::string data = text(1000);
  std::string said = squeezeHostFile("REPORT.TXT", data, "C:\\SQ");
  long newSize = static_cast<long>(readHostFile("SQ/REPORT.TQT").size());
  EXPECT_EQ(said, scanning + "(REPORT.TQT)   " + " " + std::to_string((1000 - newSize) / 10) + "% reduction");

  // 99 bytes of one letter: a header of 24 bytes, one stream byte and the
  // trailer make 33; (99 - 33) * 100 / 99 = 66.
  said = squeezeHostFile("R.TXT", std::string(99, 'A'), "C:\\SQ");
  EXPECT_EQ(readHostFile("SQ/R.TQT").size(), 33u);
  EXPECT_EQ(said, scanning + "(R.TQT)        " + " 66% reduction");
}

// Output names: the second character of the extension becomes Q.
TEST_F(SqRoundTrip, OutputNames) {
  struct Case {
    const char* source;
    const char* output;
  } cases[] = {{"REPORT.TXT", "REPORT.TQT"}, {"A.C", "A.CQ"}, {"X.AB", "X.AQ"}, {"MAKEFILE", "MAKEFILE.QQQ"}};
  for (const Case& c : cases) {
    squeezeHostFile(c.source, text(2000), "C:\\SQ");
    EXPECT_TRUE(std::filesystem::exists(hostPath(std::string("SQ/") + c.output))) << c.source;
  }
}

// Files passed on unchanged: already squeezed (first bytes 76 FF), empty,
// one byte, or not smaller when squeezed. They are copied under their own
// name and the status text is covered by 15 blanks.
TEST_F(SqRoundTrip, FilesThatDoNotShrinkAreCopiedUnchanged) {
  const std::string covered = "\b\b\b\b\b\b\b\b\b\b\b\b\b               ";
  std::mt19937 random(5);
  std::string flat;
  for (int i = 0; i < 4000; ++i) flat.push_back(static_cast<char>(random()));
  struct Case {
    const char* label;
    std::string data;
    bool scanned;
  } cases[] = {{"already squeezed", sqtest::bytes({0x76, 0xFF}) + text(3000), false},
               {"76 FF alone", sqtest::bytes({0x76, 0xFF}), false},
               {"empty", "", true},
               {"one byte", "x", true},
               {"random bytes", flat, true}};
  for (const Case& c : cases) {
    std::filesystem::remove_all(hostPath("SQ"));
    std::filesystem::create_directory(hostPath("SQ"));
    std::string said = squeezeHostFile("P.TXT", c.data, "C:\\SQ");
    EXPECT_EQ(said, c.scanned ? " Scanning...\b\b\b\b\b\b\b\b\b\b\bAnalyzing..." + covered : "") << c.label;
    EXPECT_TRUE(readHostFile("SQ/P.TXT") == c.data) << c.label;
    EXPECT_FALSE(std::filesystem::exists(hostPath("SQ/P.TQT"))) << c.label;
  }
}

// An output that is the input file itself is refused before anything is
// created: message 20, and the file keeps its bytes. For a squeeze that is
// a file whose extension already has Q second; for an unsqueeze a stored
// name equal to the file's own.
TEST_F(SqRoundTrip, OutputOntoItsOwnInputIsRefused) {
  std::string data = text(3000);
  std::string said = squeezeHostFile("X.TQT", data, "C:");
  EXPECT_EQ(said, " Scanning...\b\b\b\b\b\b\b\b\b\b\bAnalyzing...\b\b\b\b\b\b\b\b\b\b\b\b\b               "
                  "\a\nFile \"C:X.TQT\" NOT COPIED\n");
  EXPECT_EQ(readHostFile("X.TQT"), data);

  writeHostFile("Y.TXT", data);
  squeezeHostFile("Y.TXT", data, "C:\\SQ");
  std::filesystem::rename(hostPath("SQ/Y.TQT"), hostPath("Y.TXT"));
  std::string sq = readHostFile("Y.TXT");
  said = unsqueezeHostFile("Y.TXT", ".");
  EXPECT_EQ(said, "(Y.TXT)\a\nFile \".\\Y.TXT\" NOT COPIED\n");
  EXPECT_TRUE(readHostFile("Y.TXT") == sq);

  // The file passed on unchanged to where it already is (another spelling
  // of the logged directory): refused the same way.
  writeHostFile("PLAIN.TXT", "plain");
  said = unsqueezeHostFile("PLAIN.TXT", "C:\\");
  EXPECT_EQ(said, "\a\nFile \"C:\\PLAIN.TXT\" NOT COPIED\n");
  EXPECT_EQ(readHostFile("PLAIN.TXT"), "plain");
}

// The stored name steers nothing but the final name: a name with a path
// lands in the destination; one whose final component is empty, "." or
// ".." makes the file pass on unchanged.
TEST_F(SqRoundTrip, StoredNamesCannotLeaveTheDestination) {
  std::string data = text(3000);
  squeezeHostFile("Z.TXT", data, "C:\\SQ");
  std::string sq = readHostFile("SQ/Z.TQT");
  std::string tail = sq.substr(4 + 6);   // after "Z.TXT" and its NUL
  struct Case {
    const char* stored;
    const char* output;   // in BACK, or nullptr when passed on unchanged
  } cases[] = {{"..\\EVIL.TXT", "EVIL.TXT"}, {"C:\\SQ\\W.TXT", "W.TXT"}, {"SUB\\..", nullptr}, {"..", nullptr}, {"", nullptr}};
  for (const Case& c : cases) {
    std::filesystem::remove_all(hostPath("BACK"));
    std::filesystem::create_directory(hostPath("BACK"));
    std::string file = sq.substr(0, 4) + c.stored + std::string(1, '\0') + tail;
    writeHostFile("IN.TQT", file);
    std::string said = unsqueezeHostFile("IN.TQT", "C:\\BACK");
    if (c.output != nullptr) {
      EXPECT_EQ(said, std::string("(") + c.output + ")") << c.stored;
      EXPECT_TRUE(readHostFile(std::string("BACK/") + c.output) == data) << c.stored;
      EXPECT_FALSE(std::filesystem::exists(hostPath("EVIL.TXT")));
    } else {
      EXPECT_EQ(said, "") << c.stored;
      EXPECT_TRUE(readHostFile("BACK/IN.TQT") == file) << "copied unchanged: " << c.stored;
    }
  }
}

// A bad checksum: message 11, and the file stays, whole, with the time of
// its creation. No trailer, or a trailer whose check word is wrong: the
// output is kept and not dated.
TEST_F(SqRoundTrip, ChecksumAndTrailerFaults) {
  std::string data = text(4000);
  squeezeHostFile("C.TXT", data, "C:\\SQ");
  std::string sq = readHostFile("SQ/C.TQT");
  struct Case {
    const char* label;
    std::string file;
    const char* said;
    bool dated;
  } cases[] = {
      {"bad checksum", sq.substr(0, 2) + std::string(1, static_cast<char>(sq[2] ^ 1)) + sq.substr(3), "(C.TXT)\a CRC failed\n",
       false},
      {"no trailer", sq.substr(0, sq.size() - 8), "(C.TXT)", false},
      {"bad check word", sq.substr(0, sq.size() - 1) + std::string(1, static_cast<char>(sq.back() ^ 0x40)), "(C.TXT)",
       false},
      {"whole", sq, "(C.TXT)", true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(hostPath("BACK"));
    std::filesystem::create_directory(hostPath("BACK"));
    writeHostFile("C.TQT", c.file);
    EXPECT_EQ(unsqueezeHostFile("C.TQT", "C:\\BACK"), c.said) << c.label;
    EXPECT_TRUE(readHostFile("BACK/C.TXT") == data) << c.label;
    auto out = found("C:\\BACK\\C.TXT");
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->date == SourceDate && out->time == SourceTime, c.dated) << c.label;
  }
}

}  // namespace
