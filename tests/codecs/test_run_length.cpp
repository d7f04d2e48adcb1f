// The run-length stage of methods 3, 6 and 7: b 0x90 n stands for n copies
// of b in all, 0x90 0 for a literal 0x90 (which a later run repeats).
#include <gtest/gtest.h>

#include "codecs/run_length.h"
#include "support/unpleasant_input.h"

namespace {

struct RunCase {
  // Becomes the test's name through the generator below, so two cases must still differ once
  // everything but letters and digits is an underscore.
  const char* what;
  std::string input;
  std::string output;
};

class CodecRunLength : public ::testing::TestWithParam<RunCase> {};

TEST_P(CodecRunLength, Expands) {
  const RunCase& c = GetParam();
  for (testsupport::Feed feed : testsupport::BothFeeds) {
    testsupport::MemoryInput input(c.input, feed);
    codecs::RunLengthDecoder runs;
    runs.reset(input.input());
    EXPECT_EQ(testsupport::drain([&] { return runs.get(); }), c.output) << testsupport::feedName(feed);
    // The block form gives the same, whatever the room.
    testsupport::MemoryInput again(c.input, feed);
    // The same decoder runs again, so reset has to forget the last byte: for 90 03 B a leftover B
    // would come out twice where two zeros are expected.
    runs.reset(again.input());
    std::string blocks;
    // Smaller than most runs, so a run has to carry over between reads: five A's arrive as 3 and
    // then 2.
    unsigned char room[3];
    for (std::size_t got; (got = runs.read(room, sizeof room)) != 0;) blocks.append(reinterpret_cast<char*>(room), got);
    EXPECT_EQ(blocks, c.output) << testsupport::feedName(feed) << ", blocks";
  }
}

using std::string_literals::operator""s;

// Inputs holding a zero byte need the s suffix, since a plain literal would end at that zero. "B"
// stands apart because \x01B would read as one hex escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodecRunLength,
    ::testing::Values(
        RunCase{"plain", "abc", "abc"},
        RunCase{"run of five", "A\x90\x05", "AAAAA"},
        RunCase{"literal marker", "\x90\x00"s, "\x90"},
        RunCase{"count one adds nothing", "A\x90\x01" "B", "AB"},
        RunCase{"count two", "A\x90\x02", "AA"},
        RunCase{"run after a literal repeats the marker", "A\x90\x00\x90\x03"s, "A\x90\x90\x90"},
        RunCase{"longest run", "Z\x90\xFF", std::string(255, 'Z')},
        RunCase{"input ends after the marker", "A\x90", "A"},
        RunCase{"run at the very start repeats 0", "\x90\x03" "B", "\0\0B"s},
        RunCase{"empty", "", ""}),
    [](const ::testing::TestParamInfo<RunCase>& param) {
      std::string name;
      // The cast keeps isalnum defined for negative chars.
      for (const char* p = param.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

}  // namespace
