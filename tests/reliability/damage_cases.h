// The damaged inputs of the truncation and damage sweeps, and what the
// sweeps look for in the program's output.
//
// A fixture file becomes many cases: prefixes (every one of a small file,
// the ones around each boundary the format has and a sample of the rest
// of a bigger one) and single-byte corruptions (every byte of the places
// that steer the reader, a sample of the data). Each case is one file of
// a scenario tree, named after its number, so that one program start can
// work through a batch of them.
//
// The fixtures (tests/reliability/fixtures): mixed.arc and squash.arc were
// made by `arc a` and `arc aq` from small generated files (text, runs,
// skewed bytes, noise, empty, one byte), so that they hold stored, packed,
// squeezed, crunched and squashed members; static.arc (methods 1, 5, 6, 7)
// and clear.arc (methods 8 and 9 with a clear code) by the packers of
// tests/support/arc_builder.h; text.tqt, runs.bqn and skew.bqn by VORDEL's own
// Q S (text.tqt and skew.bqn with a bit stream of odd length). The files
// under findings/ are the inputs of test_fuzz_findings.cpp.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace reliability {

// The two sweeps each fixture gets.
enum class Damage { Prefixes, Corruptions };
inline const char* damageWord(Damage damage) { return damage == Damage::Prefixes ? "prefixes" : "corruptions"; }

// The name of a sweep over (fixture, damage): the fixture's name with each
// character that is not a letter or digit as '_', then "_prefixes" or
// "_corruptions".
struct SweepName {
  std::string operator()(const ::testing::TestParamInfo<std::tuple<std::string, Damage>>& info) const {
    std::string name = std::get<0>(info.param);
    for (char& c : name)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + "_" + damageWord(std::get<1>(info.param));
  }
};

struct DamageCase {
  std::string label;          // "prefix 120", "byte 17 = 00"
  std::string bytes;
  std::size_t changedAt;      // the corrupted offset, or npos for a prefix
};

// The fixtures under tests/reliability/fixtures with one of the
// extensions (lower case, without the dot).
std::vector<std::string> fixtureNames(const std::vector<std::string>& extensions);
std::string readFixture(const std::string& name);

// The prefixes of data from 0 to its whole length: every one when data has
// at most allUpTo bytes, else those within 2 bytes of each boundary, the
// whole file and every stride-th.
std::vector<DamageCase> prefixCases(const std::string& data, const std::vector<std::size_t>& boundaries,
                                    std::size_t allUpTo = 600, std::size_t stride = 37);
// Single-byte changes: at each offset of steering, the byte complemented,
// made 00h and made one more; at every stride-th other offset, complemented
// and made 90h.
std::vector<DamageCase> corruptionCases(const std::string& data, const std::vector<std::size_t>& steering,
                                        std::size_t stride = 23);

// The batches of at most size cases that one program start works through.
std::vector<std::vector<DamageCase>> batches(const std::vector<DamageCase>& cases, std::size_t size);

// "P0001": the name of case i of a batch (i from 0).
std::string caseName(std::size_t i);

// How often part occurs in text.
std::size_t occurrences(std::string_view text, std::string_view part);
// The texts of the program's failure messages (the fixed text of each
// ErrorTable message up to its first argument, and the printer's messages)
// that text holds, except those of the numbers allowed.
std::vector<std::string> unexpectedMessages(std::string_view text, const std::vector<int>& allowed);

// The name created on the host for a DOS name: lower case when it holds no
// lower-case letter.
std::string hostName(std::string_view dosName);
// The parts of output between the markers, each starting at its marker
// (empty when a marker is missing).
std::vector<std::string> segments(const std::string& output, const std::vector<std::string>& markers);

}  // namespace reliability
