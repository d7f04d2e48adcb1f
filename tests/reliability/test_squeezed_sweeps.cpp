// Truncated and damaged squeezed files, unsqueezed (Q U) and viewed (V) by
// the real program: for every fixture SQ file, its prefixes and single-byte
// corruptions, many cases to one program start, each unsqueezed into a
// folder of its own.
//
// None may crash, hang or print on standard error. A file whose header the
// format accepts is restored under its stored name, shown with "Original
// filename", and "CRC failed" comes exactly when the bytes written do not
// sum to the stored checksum; a file whose header is cut or broken is
// passed on unchanged and viewed as it stands; a file cut after its bit
// stream restores every byte; no other failure message appears.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string_view>
#include <tuple>

#include "support/scenario.h"
#include "reliability/damage_cases.h"

namespace {

using reliability::DamageCase;

constexpr std::size_t BatchSize = 60;

// The header as the format reads it: a byte the input cannot supply reads
// as FFh, except a byte of the name and the first byte of each node pair,
// which end the header (result 3).
struct SqHeader {
  int result = 1;            // as openSqueezed answers
  std::string name;          // the stored name, at most 13 characters
  std::uint16_t checksum = 0;
  std::size_t end = 0;       // where the bit stream starts
};

SqHeader readHeader(const std::string& b) {
  SqHeader h;
  std::size_t at = 0;
  auto byteOrFill = [&]() -> unsigned { return at < b.size() ? static_cast<unsigned char>(b[at++]) : (++at, 0xFFu); };
  auto word = [&]() {
    const unsigned low = byteOrFill();
    return low | (byteOrFill() << 8);
  };
  if (word() != 0xFF76) return h;
  h.checksum = static_cast<std::uint16_t>(word());
  h.result = 3;
  for (;;) {
    if (at >= b.size()) return h;
    const char c = b[at++];
    if (c == '\0') break;
    h.name += c;
    if (h.name.size() == 13) break;
  }
  const unsigned count = word();
  if (count > 257) {
    h.result = 2;
    return h;
  }
  if (count == 0) return h;
  for (unsigned i = 0; i < count; ++i) {
    if (at >= b.size()) return h;
    at += 4;
  }
  h.result = 0;
  h.end = at;
  return h;
}

// The name the output gets: the stored name after its last '\', '/' or ':';
// empty for "." and "..".
// The stored name's final component.
std::string storedTail(const std::string& stored) {
  const std::size_t cut = stored.find_last_of("\\/:");
  return cut == std::string::npos ? stored : stored.substr(cut + 1);
}

// The name the output gets: the final component, each byte's low seven bits,
// those that can't stand in a DOS file name as '_'. Damage that spells "."
// or ".." or a device names nothing.
std::string outputName(const std::string& stored) {
  std::string name = storedTail(stored);
  for (char& c : name) {
    const char low = static_cast<char>(c & 0x7F);
    c = low < 0x20 || low == 0x7F || std::string_view("\\/:*?\"<>|").find(low) != std::string_view::npos ? '_' : low;
  }
  std::string stem = name.substr(0, name.find('.'));
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name == "." || name == ".." || stem == "CON" || stem == "NUL" || stem == "PRN") return {};
  return name;
}

// A stored name as the progress line and the viewer show it: a control
// code as '^' and its letter, bit 7 kept on both for the reverse video.
std::string caretForm(const std::string& stored) {
  std::string out;
  for (const char c : stored) {
    const auto byte = static_cast<unsigned char>(c);
    const unsigned low = byte & 0x7Fu;
    const unsigned high = byte & 0x80u;
    if (low < 0x20 || low == 0x7F) {
      out += static_cast<char>('^' | high);
      out += static_cast<char>((low ^ 0x40u) | high);
    } else {
      out += c;
    }
  }
  return out;
}

std::uint16_t sum16(const std::string& bytes) {
  unsigned sum = 0;
  for (unsigned char c : bytes) sum += c;
  return static_cast<std::uint16_t>(sum);
}

// How the console shows a text: bytes with bit 7 set in reverse video.
std::string shownAs(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c & 0x80) {
      out += "\x1b[7m";
      out += static_cast<char>(c & 0x7F);
      out += "\x1b[0m";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

using reliability::Damage;

const std::string CrcFailed = "\a CRC failed\n";

struct Sweep {
  std::string fixture;
  std::string whole;
  SqHeader header;
  std::string original;   // what the whole file unsqueezes to
};

class SqueezedSweep : public ::testing::TestWithParam<std::tuple<std::string, Damage>> {
 protected:
  // The keys for one case: tag it (T moves on, B comes back), Q U into the
  // case's folder on D:, V (Esc ends the view at its first pause, or is a
  // key the browser ignores), then untag it (an abandoned Q U leaves it
  // tagged) and go on to the next entry with U.
  static std::string keysFor(std::size_t i) { return "TBQUD:\\" + reliability::caseName(i) + "\rV\x1bU"; }

  static std::vector<std::string> runBatch(const std::vector<DamageCase>& cases, scenario::Tree& tree) {
    tree.addDrive('D');
    std::string keys;
    std::vector<std::string> markers;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const std::string name = reliability::caseName(i);
      tree.file(name + ".TQT", cases[i].bytes);
      tree.dir("D:" + name);
      keys += keysFor(i);
      markers.push_back("SQ/USQ  --> C:" + name + "   .TQT to D:\\" + name);
    }
    scenario::Run run;
    run.keys = keys + "X";
    run.timeoutMs = 120000;
    const scenario::Result r = scenario::run(tree, run);
    EXPECT_FALSE(r.timedOut) << cases.front().label << " to " << cases.back().label;
    EXPECT_EQ(r.status, 0) << cases.front().label << " to " << cases.back().label;
    EXPECT_EQ(r.errors, "") << cases.front().label << " to " << cases.back().label;
    return reliability::segments(r.output, markers);
  }

  static Sweep wholeFile(const std::string& fixture) {
    Sweep sweep{fixture, reliability::readFixture(fixture), {}, {}};
    sweep.header = readHeader(sweep.whole);
    scenario::Tree tree;
    const std::vector<std::string> shown = runBatch({{"whole", sweep.whole, std::string::npos}}, tree);
    EXPECT_EQ(reliability::occurrences(shown[0], CrcFailed), 0u) << scenario::visible(shown[0]);
    const std::string path = "D:P0001/" + reliability::hostName(outputName(sweep.header.name));
    if (tree.exists(path)) sweep.original = tree.read(path);
    EXPECT_EQ(sum16(sweep.original), sweep.header.checksum);
    return sweep;
  }

  static void checkCase(const Sweep& sweep, const DamageCase& c, const std::string& shown, const scenario::Tree& tree,
                        std::size_t i) {
    SCOPED_TRACE(sweep.fixture + ", " + c.label);
    ASSERT_FALSE(shown.empty()) << "the case was not reached";
    EXPECT_EQ(reliability::unexpectedMessages(shown, {5, 11}), std::vector<std::string>{}) << scenario::visible(shown);
    const std::string folder = "D:" + reliability::caseName(i) + "/";
    const SqHeader h = readHeader(c.bytes);
    const std::string name = outputName(h.name);
    // The view shows the stored name whenever the header is accepted.
    const std::string original = shownAs("Original filename (" + caretForm(h.name) + ")\n");
    EXPECT_EQ(reliability::occurrences(shown, original), h.result == 0 ? 1u : 0u) << scenario::visible(shown);
    if (h.result != 0 || name.empty()) {
      // Passed on unchanged.
      const std::string copy = folder + reliability::hostName(reliability::caseName(i) + ".TQT");
      ASSERT_TRUE(tree.exists(copy)) << scenario::visible(shown);
      EXPECT_TRUE(tree.read(copy) == c.bytes) << "the file passed on differs";
      EXPECT_EQ(reliability::occurrences(shown, CrcFailed), 0u);
      return;
    }
    EXPECT_NE(shown.find(shownAs("(" + caretForm(storedTail(h.name)) + ")")), std::string::npos)
        << scenario::visible(shown);
    const std::string path = folder + reliability::hostName(name);
    ASSERT_TRUE(tree.exists(path)) << scenario::visible(shown);
    const std::string written = tree.read(path);
    EXPECT_EQ(reliability::occurrences(shown, CrcFailed), sum16(written) != h.checksum ? 1u : 0u)
        << scenario::visible(shown);
    // Cut after the bit stream (in the trailer or not at all), or changed in
    // the trailer: every byte comes back.
    const std::size_t streamEnd = sweep.whole.size() - 8;
    const bool streamWhole = c.changedAt == std::string::npos ? c.bytes.size() >= streamEnd : c.changedAt >= streamEnd;
    if (streamWhole) {
      EXPECT_TRUE(written == sweep.original) << written.size() << " bytes of " << sweep.original.size();
    }
  }
};

TEST_P(SqueezedSweep, UnsqueezeAndViewNeverFail) {
  const auto& [fixture, damage] = GetParam();
  const Sweep sweep = wholeFile(fixture);
  ASSERT_EQ(sweep.header.result, 0);
  ASSERT_FALSE(sweep.original.empty());

  // Steering bytes: the magic, checksum, name, node count and the first
  // node pairs, and the trailer; the boundaries of the header's fields.
  std::vector<std::size_t> steering;
  const std::size_t countAt = 4 + sweep.header.name.size() + 1;
  for (std::size_t b = 0; b < countAt + 2 + 16 && b < sweep.header.end; ++b) steering.push_back(b);
  for (std::size_t b = sweep.whole.size() - 8; b < sweep.whole.size(); ++b) steering.push_back(b);
  const std::vector<std::size_t> boundaries = {2, 4, countAt, countAt + 2, sweep.header.end, sweep.whole.size() - 8};
  const std::vector<DamageCase> cases = damage == Damage::Prefixes
                                            ? reliability::prefixCases(sweep.whole, boundaries)
                                            : reliability::corruptionCases(sweep.whole, steering, 7);
  std::printf("[ sweep    ] %s: %zu %s\n", fixture.c_str(), cases.size(),
              reliability::damageWord(damage));
  for (const std::vector<DamageCase>& batch : reliability::batches(cases, BatchSize)) {
    scenario::Tree tree;
    const std::vector<std::string> shown = runBatch(batch, tree);
    for (std::size_t i = 0; i < batch.size(); ++i) checkCase(sweep, batch[i], shown[i], tree, i);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SqueezedSweep,
                         ::testing::Combine(::testing::ValuesIn(reliability::fixtureNames({"tqt", "bqn"})),
                                            ::testing::Values(Damage::Prefixes, Damage::Corruptions)),
                         reliability::SweepName());

}  // namespace
