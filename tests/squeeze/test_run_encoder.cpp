// The run-length stage of the squeezer: the symbols it sends for runs,
// pairs, the marker byte 0x90 and runs longer than 255, and the checksum of
// the bytes it reads.
#include <string>

#include "sq_test_support.h"

namespace {

using sqtest::bytes;

// In symbols, 0x90 is followed either by a run's count, 3 to 255, or by 0x00 when it stands for a
// literal 0x90. No end symbol is listed, so the empty source expects an empty list.
struct RunCase {
  const char* label;
  std::string input;
  std::vector<int> symbols;
};

std::string repeat(int count, int value) { return std::string(static_cast<std::size_t>(count), static_cast<char>(value)); }

class SqRunEncoder : public sqtest::CoderTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(SqRunEncoder, SendsTheRunCodedSymbols) {
  const RunCase& c = GetParam();
  // This call has to come before the checksum is read: the sum belongs to the shared encoder and
  // covers the input only once runSymbols has drawn it through.
  EXPECT_EQ(runSymbols(c.input), c.symbols) << c.label;
  EXPECT_EQ(sqtest::runs().checksum(), sqtest::sum16(c.input)) << "every byte read is summed";
}

// The lengths around 255 pin down the split: 257 equal bytes give one full run and leave two, too
// few for a run of three, so both go as plain symbols. Each label also becomes the test's name
// through caseName, so the resulting names must stay distinct.
INSTANTIATE_TEST_SUITE_P(
    Examples, SqRunEncoder,
    ::testing::Values(
        RunCase{"300 bytes 41: a run of 255, then one of 45", repeat(300, 0x41), {0x41, 0x90, 0xFF, 0x41, 0x90, 0x2D}},
        RunCase{"a pair goes as it is", bytes({0x41, 0x41, 0x42}), {0x41, 0x41, 0x42}},
        RunCase{"three equal bytes are a run", bytes({0x41, 0x41, 0x41}), {0x41, 0x90, 0x03}},
        RunCase{"0x90 never starts a run", bytes({0x90, 0x90}), {0x90, 0x00, 0x90, 0x00}},
        RunCase{"a run after a literal 0x90", bytes({0x90, 0x41, 0x41, 0x41}), {0x90, 0x00, 0x41, 0x90, 0x03}},
        RunCase{"empty source", "", {}},
        RunCase{"one byte", bytes({0x07}), {0x07}},
        RunCase{"a run of exactly 255", repeat(255, 0x20), {0x20, 0x90, 0xFF}},
        RunCase{"256: the last byte goes on its own", repeat(256, 0x20), {0x20, 0x90, 0xFF, 0x20}},
        RunCase{"257: a pair after the run", repeat(257, 0x20), {0x20, 0x90, 0xFF, 0x20, 0x20}},
        RunCase{"a run ended by 0x90", repeat(4, 0x00) + bytes({0x90, 0x01}), {0x00, 0x90, 0x04, 0x90, 0x00, 0x01}},
        RunCase{"a pair ended by 0x90, then a run of 0x90s", bytes({0x61, 0x61, 0x90, 0x90, 0x90}),
                {0x61, 0x61, 0x90, 0x00, 0x90, 0x00, 0x90, 0x00}},
        RunCase{"the byte after a run starts the next group", bytes({5, 5, 5, 6, 6, 6, 6, 7}),
                {5, 0x90, 3, 6, 0x90, 4, 7}},
        RunCase{"0xFF bytes are data, not the end", repeat(3, 0xFF) + bytes({0xFF - 1}), {0xFF, 0x90, 3, 0xFE}}),
    [](const ::testing::TestParamInfo<RunCase>& p) { return sqtest::caseName(p.param.label); });

// The checksum wraps at 65,536: 300 bytes 0xFF sum to 76,500.
using SqRunChecksum = sqtest::CoderTest;

TEST_F(SqRunChecksum, WrapsAt16Bits) {
  runSymbols(std::string(300, '\xFF'));
  // 76,500 - 65,536 = 10,964. Bytes must be added as unsigned: 0xFF taken as -1 would give 65,236
  // instead.
  EXPECT_EQ(sqtest::runs().checksum(), 76500 % 65536);
  // Without the reset the old sum would still stand, so the wrapped value is checked first.
  sqtest::resetRunEncoder(transfer);
  EXPECT_EQ(sqtest::runs().checksum(), 0) << "a reset starts the sum again";
}

}  // namespace
