// ZIP method 1 (shrunk): round trips through the project's encoder with and
// without partial clears, a stream built code by code that shows the rules
// of a partial clear, and damaged streams answered with their fault.
#include <gtest/gtest.h>

#include <initializer_list>

#include "codec_support.h"
#include "codecs/bit_writer.h"
#include "codecs/shrink_decoder.h"
#include "codecs/shrink_encoder.h"
#include "round_trip.h"

namespace {

using codec_test::Bytes;
using codecs::ShrinkDecoder;
using codecs::ShrinkFault;

auto startShrink = [](ShrinkDecoder& d, codecs::ByteInput& input, std::uint64_t length) { d.reset(input, length); };

TEST(Shrink, RoundTripsWithAndWithoutPartialClears) {
  const struct {
    const char* name;
    codecs::ShrinkOptions options;
  } cases[] = {
      {"no clears", {false, 0}},
      {"clear when full", {true, 0}},
      {"clear every 300 codes", {true, 300}},
      {"clear every 25 codes", {false, 25}},
  };
  for (const auto& c : cases) {
    codec_test::expectRoundTrips<ShrinkDecoder>(
        c.name,
        [&](const Bytes& bytes) {
          Bytes packed;
          std::make_unique<codecs::ShrinkEncoder>()->encode(bytes, packed, c.options);
          return packed;
        },
        startShrink);
  }
}

// Codes in groups: the first group of 9 bits, each further group one bit
// wider (each group before the last ending with 256, 1).
Bytes codeStream(std::initializer_list<std::initializer_list<unsigned>> groups) {
  Bytes packed;
  codecs::BitWriter<codecs::BitOrder::LsbFirst> bits(packed);
  int width = 9;
  for (const auto& group : groups) {
    for (const unsigned code : group) bits.put(code, width);
    ++width;
  }
  return packed;
}

auto decodeShrink(const Bytes& packed, std::uint64_t length) {
  ShrinkDecoder decoder;
  return codec_test::decodeWith(decoder, packed,
                                [&](ShrinkDecoder& d, codecs::ByteInput& input) { d.reset(input, length); });
}

// A, B, 257 = AB, 259 (the code being defined: ABA), a partial clear that
// keeps 257 (a parent) and frees 258 and 259; C defines 258 as (259, C)
// over the freed 259; 257 then redefines 259 as (C, A), so 258 reads CAC.
// After 256, 1 the code 260 (AB + C) comes in 10 bits.
TEST(Shrink, PartialClearReusesTheLowestFreedCodesAndKeepsParents) {
  const Bytes packed = codeStream({{'A', 'B', 257, 259, 256, 2, 'C', 257, 258, 256, 1}, {260}});
  const auto result = decodeShrink(packed, 16);
  EXPECT_EQ(result.fault, ShrinkFault::None);
  EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), "ABABABACABCACABC");
}

TEST(Shrink, DamageIsAnsweredWithItsFault) {
  const struct {
    const char* name;
    Bytes packed;
    std::uint64_t length;
    ShrinkFault fault;
  } cases[] = {
      {"first code not a byte", codeStream({{300}}), 5, ShrinkFault::BadCode},
      {"free code not the next one", codeStream({{'A', 'B', 300}}), 5, ShrinkFault::BadCode},
      {"code size beyond 13", codeStream({{'A', 256, 1}, {256, 1}, {256, 1}, {256, 1}, {256, 1}}), 5, ShrinkFault::BadCodeSize},
      // 257 = AB and 258 = BA are freed by the clear; 'A' then defines 257
      // as (257, A): a string that leads back to itself.
      {"loop of parents", codeStream({{'A', 'B', 257, 256, 2, 'A', 257}}), 50, ShrinkFault::StringTooLong},
      {"input ends early", codeStream({{'A', 'B'}}), 3, ShrinkFault::InputEnded},
  };
  for (const auto& c : cases) {
    const auto result = decodeShrink(c.packed, c.length);
    EXPECT_EQ(result.fault, c.fault) << c.name;
    EXPECT_FALSE(result.done) << c.name;
  }
}

TEST(Shrink, EmptyMemberReadsNothing) {
  const auto result = decodeShrink({}, 0);
  EXPECT_EQ(result.fault, ShrinkFault::None);
  EXPECT_TRUE(result.done);
  EXPECT_TRUE(result.bytes.empty());
}

}  // namespace
