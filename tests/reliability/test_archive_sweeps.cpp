// Truncated and damaged archives, zoomed by the real program: for every
// fixture archive, its prefixes and single-byte corruptions are listed,
// every member extracted with M and viewed with V, the first also
// extracted with C, many cases to one program start.
//
// None may crash, hang or print on standard error (the sanitizer build
// reports there). Each listing counts the members the format places in the
// file, with error 13 or 14 exactly where a header says so; a member whose
// header and data are untouched extracts to the bytes it holds in the
// whole archive; "CRC failed" comes only for members that were damaged; no
// other failure message appears.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <tuple>

#include "catalogue/stored_names.h"
#include "console/errors.h"
#include "reliability/damage_cases.h"
#include "support/arc_builder.h"
#include "support/little_endian.h"
#include "support/scenario.h"

namespace {

using reliability::DamageCase;

constexpr std::size_t BatchSize = 40;

struct Header {
  std::size_t at = 0;       // where the header starts
  int method = 0;
  std::string name;         // as stored, up to its NUL
  std::uint32_t packed = 0;
  std::uint16_t crc = 0;
};

// The member list as the format lays it out: at most 128 headers, each
// followed by its packed data; error 13 for a first header without 1Ah, 14
// for a method above 11 (a signed byte); a later header without 1Ah is
// searched past to the next plausible one; the list also ends at method 0
// and where the file ends.
struct Listing {
  std::vector<Header> members;
  int message = 0;
  int version = 0;
};

using support::getLong;
using support::getWord;

// The marker, a method from 1 to 11, a NUL within the name, and a packed
// size that fits in the file.
bool plausible(const std::string& bytes, std::uint64_t at) {
  const auto method = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<unsigned char>(bytes[at]) == 0x1A && method >= 1 && method <= 11 &&
         bytes.find('\0', at + 2) < at + 15 && getLong(bytes, at + 15) <= bytes.size() - (at + 29);
}

Listing readListing(const std::string& bytes) {
  Listing out;
  std::uint64_t at = 0;
  while (out.members.size() < 128 && at + 2 <= bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0x1A) {
      if (at == 0) {
        out.message = 13;
        break;
      }
      std::uint64_t next = at + 1;
      while (next + 29 <= bytes.size() && !plausible(bytes, next)) ++next;
      if (next + 29 > bytes.size()) break;
      at = next;
      continue;
    }
    const auto method = static_cast<std::int8_t>(bytes[at + 1]);
    if (method > 11) {
      out.message = 14;
      out.version = method;
      break;
    }
    if (method == 0 || at + 29 > bytes.size()) break;
    Header h;
    h.at = at;
    h.method = method;
    h.name = std::string(bytes.c_str() + at + 2, strnlen(bytes.c_str() + at + 2, 13));
    h.packed = getLong(bytes, at + 15);
    h.crc = static_cast<std::uint16_t>(getWord(bytes, at + 23));
    out.members.push_back(h);
    at += 29 + static_cast<std::uint64_t>(h.packed);
  }
  return out;
}

// Member i of a case is intact when its header and its packed data are the
// fixture's member i, at the same place.
bool intact(const std::string& bytes, const Listing& listing, std::size_t i, const std::string& whole,
            const Listing& reference) {
  if (i >= listing.members.size() || i >= reference.members.size()) return false;
  const Header& h = reference.members[i];
  const std::size_t end = h.at + 29 + h.packed;
  return listing.members[i].at == h.at && end <= bytes.size() && bytes.compare(h.at, end - h.at, whole, h.at, end - h.at) == 0;
}

// The 8 + 3 name a member is extracted under: members whose names clean to
// the same one take aliases, in an order the damage decides.
std::string catalogueName(const std::string& stored) {
  char name[11];
  memberFileName(stored, name);
  return std::string(name, 11);
}

using reliability::Damage;

struct Sweep {
  std::string fixture;
  std::string whole;
  Listing reference;
  std::vector<std::string> contents;   // of each member of the whole archive
};

// The keys for one case: zoom (the listing); then, when there are members,
// tag them all, M into the case's folder on D:, C of the first member, V of
// each member in turn (Esc ends a view at its first pause, or is a key the
// zoom ignores), and leave the zoom; then the next entry.
std::string keysFor(std::size_t i, const Listing& listing) {
  if (listing.members.empty()) return "Z ";
  const std::string folder = "D:\\" + reliability::caseName(i);
  std::string keys = "ZW*.*\rM" + folder + "\rC" + folder + "\\FIRST.OUT\r";
  for (std::size_t m = 0; m < listing.members.size(); ++m) keys += "V\x1b ";
  return keys + "Z ";
}

std::string totalLine(std::size_t count) {
  char text[32];
  std::snprintf(text, sizeof text, "Total %6zu  ", count);
  return text;
}

const std::string CrcFailed = "\a CRC failed\n";
const std::string NotAnArchive = "\a\nFile is not an archive.\n";

class ArchiveSweep : public ::testing::TestWithParam<std::tuple<std::string, Damage>> {
 protected:
  // Runs a batch; answers the output segment of each case.
  std::vector<std::string> runBatch(const std::vector<DamageCase>& cases, scenario::Tree& tree) {
    tree.addDrive('D');
    std::string keys;
    std::vector<std::string> markers;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const std::string name = reliability::caseName(i);
      tree.file(name + ".ARC", cases[i].bytes);
      tree.dir("D:" + name);
      keys += keysFor(i, readListing(cases[i].bytes));
      markers.push_back("\nDirectory for " + name + ".ARC\n");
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

  // The whole archive: every member extracts with its CRC; these are the
  // bytes an untouched member must give in every damaged case.
  Sweep wholeArchive(const std::string& fixture) {
    Sweep sweep{fixture, reliability::readFixture(fixture), {}, {}};
    sweep.reference = readListing(sweep.whole);
    scenario::Tree tree;
    const std::vector<std::string> shown = runBatch({{"whole", sweep.whole, std::string::npos}}, tree);
    EXPECT_EQ(reliability::occurrences(shown[0], CrcFailed), 0u) << scenario::visible(shown[0]);
    EXPECT_EQ(sweep.reference.message, 0);
    for (const Header& h : sweep.reference.members) {
      const std::string path = "D:P0001/" + reliability::hostName(h.name);
      sweep.contents.push_back(tree.exists(path) ? tree.read(path) : "<missing>");
      EXPECT_EQ(arctest::crc16Bitwise(sweep.contents.back()), h.crc) << h.name;
    }
    return sweep;
  }

  static void checkCase(const Sweep& sweep, const DamageCase& c, const std::string& shown, const scenario::Tree& tree,
                        std::size_t i) {
    SCOPED_TRACE(sweep.fixture + ", " + c.label);
    const Listing listing = readListing(c.bytes);
    ASSERT_FALSE(shown.empty()) << "no listing";
    EXPECT_EQ(reliability::occurrences(shown, totalLine(listing.members.size())), 1u) << scenario::visible(shown);
    EXPECT_EQ(reliability::occurrences(shown, NotAnArchive), listing.message == 13 ? 1u : 0u);
    const std::string version =
        "\a\nSorry, I don't know how to deal with this version (" + std::to_string(listing.version) + ")\n";
    EXPECT_EQ(reliability::occurrences(shown, version), listing.message == 14 ? 1u : 0u);
    // 20: a damaged member that decodes short of its length is not copied.
    EXPECT_EQ(reliability::unexpectedMessages(shown, {5, 7, 11, 13, 14, 20, 21}), std::vector<std::string>{})
        << scenario::visible(shown);

    std::size_t damaged = 0;
    for (std::size_t m = 0; m < listing.members.size(); ++m) {
      if (!intact(c.bytes, listing, m, sweep.whole, sweep.reference)) damaged += m == 0 ? 2 : 1;   // M, and C of the first
    }
    EXPECT_LE(reliability::occurrences(shown, CrcFailed), damaged) << scenario::visible(shown);

    const bool abandoned = shown.find(ErrorTable[7]) != std::string::npos || shown.find("\a\nCan't create file") != std::string::npos;
    if (abandoned) return;
    const std::string folder = "D:" + reliability::caseName(i) + "/";
    for (std::size_t m = 0; m < listing.members.size(); ++m) {
      if (!intact(c.bytes, listing, m, sweep.whole, sweep.reference)) continue;
      const std::string& name = listing.members[m].name;
      std::size_t sameName = 0;
      for (const Header& other : listing.members) sameName += catalogueName(other.name) == catalogueName(name) ? 1 : 0;
      if (sameName != 1) continue;
      const std::string path = folder + reliability::hostName(name);
      ASSERT_TRUE(tree.exists(path)) << name << " was not extracted: " << scenario::visible(shown);
      EXPECT_TRUE(tree.read(path) == sweep.contents[m]) << name << " differs";
      if (m == 0) {
        EXPECT_TRUE(tree.read(folder + "first.out") == sweep.contents[0]) << "C of " << name << " differs";
      }
    }
  }
};

TEST_P(ArchiveSweep, ZoomListExtractAndViewNeverFail) {
  const auto& [fixture, damage] = GetParam();
  const Sweep sweep = wholeArchive(fixture);
  ASSERT_FALSE(sweep.reference.members.empty());

  // The boundaries of the format: each header's start, its method byte and
  // its data; steering bytes: every byte of every header and the end header.
  std::vector<std::size_t> boundaries;
  std::vector<std::size_t> steering;
  for (const Header& h : sweep.reference.members) {
    boundaries.insert(boundaries.end(), {h.at, h.at + 2, h.at + 29, h.at + 29 + h.packed});
    for (std::size_t b = 0; b < 29; ++b) steering.push_back(h.at + b);
  }
  for (std::size_t b = sweep.whole.size() >= 2 ? sweep.whole.size() - 2 : 0; b < sweep.whole.size(); ++b)
    steering.push_back(b);
  const std::vector<DamageCase> cases = damage == Damage::Prefixes
                                            ? reliability::prefixCases(sweep.whole, boundaries, 300)
                                            : reliability::corruptionCases(sweep.whole, steering);
  std::printf("[ sweep    ] %s: %zu %s\n", fixture.c_str(), cases.size(),
              reliability::damageWord(damage));
  for (const std::vector<DamageCase>& batch : reliability::batches(cases, BatchSize)) {
    scenario::Tree tree;
    const std::vector<std::string> shown = runBatch(batch, tree);
    for (std::size_t i = 0; i < batch.size(); ++i) checkCase(sweep, batch[i], shown[i], tree, i);
    if (HasFatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ArchiveSweep,
                         ::testing::Combine(::testing::ValuesIn(reliability::fixtureNames({"arc"})),
                                            ::testing::Values(Damage::Prefixes, Damage::Corruptions)),
                         reliability::SweepName());

}  // namespace
