// The run-length stage of methods 3, 6 and 7: b 0x90 n stands for n copies
// of b in all, 0x90 0 for a literal 0x90 (which a later run repeats).
#include <gtest/gtest.h>

#include "arc/member_source.h"
#include "arc/memory_source.h"

namespace {

struct RunCase {
  const char* what;
  std::string input;
  std::string output;
};

class ArcRunLengthStage : public ::testing::TestWithParam<RunCase> {};

TEST_P(ArcRunLengthStage, Expands) {
  const RunCase& c = GetParam();
  arctest::feed(c.input);
  setRunLengthInput(arctest::memorySource);
  EXPECT_EQ(arctest::drain(runLengthStage), c.output);
}

using std::string_literals::operator""s;

INSTANTIATE_TEST_SUITE_P(
    Cases, ArcRunLengthStage,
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
      for (const char* p = param.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

}  // namespace
