// LZH -lh4- to -lh7-: round trips through the project's encoder for each
// window, blocks one after another without alignment, the one-symbol
// tables, a stream laid out by hand, and damaged tables.
#include <gtest/gtest.h>

#include "codec_support.h"
#include "codecs/bit_writer.h"
#include "codecs/lh_static_decoder.h"
#include "codecs/lh_static_encoder.h"
#include "round_trip.h"

namespace {

using codec_test::Bytes;
using codecs::LhFault;
using codecs::LhMethod;
using codecs::LhStaticDecoder;

TEST(LhStatic, RoundTripsForEveryMethodAndBlockSize) {
  const struct {
    const char* name;
    codecs::LhStaticOptions options;
  } cases[] = {
      {"-lh4-", {LhMethod::Lh4, 65535, true}},
      {"-lh5-", {LhMethod::Lh5, 65535, true}},
      {"-lh6-", {LhMethod::Lh6, 65535, true}},
      {"-lh7-", {LhMethod::Lh7, 65535, true}},
      {"-lh5- blocks of 1000 symbols", {LhMethod::Lh5, 1000, true}},
      {"-lh7- blocks of 7 symbols", {LhMethod::Lh7, 7, true}},
      {"-lh5- literals only", {LhMethod::Lh5, 4000, false}},
  };
  auto encoder = std::make_unique<codecs::LhStaticEncoder>();
  for (const auto& c : cases) {
    codec_test::expectRoundTrips<LhStaticDecoder>(
        c.name,
        [&](const Bytes& bytes) {
          Bytes packed;
          encoder->encode(bytes, packed, c.options);
          return packed;
        },
        [&](LhStaticDecoder& d, codecs::ByteInput& input, std::uint64_t length) {
          d.reset(input, length, c.options.method);
        });
  }
}

// One block of 3 symbols whose three tables each name one symbol (count 0):
// code-length code 0, literal 'A', position code 0; no bits per symbol.
const Bytes HandMade{0x00, 0x03, 0x00, 0x00, 0x04, 0x10, 0x00};

auto decodeLh(const Bytes& packed, std::uint64_t length, LhMethod method = LhMethod::Lh5) {
  auto decoder = std::make_unique<LhStaticDecoder>();
  return codec_test::decodeWith(*decoder, packed, [&](LhStaticDecoder& d, codecs::ByteInput& input) {
    d.reset(input, length, method);
  });
}

TEST(LhStatic, HandMadeStreamDecodes) {
  const auto result = decodeLh(HandMade, 3);
  EXPECT_EQ(result.fault, LhFault::None);
  EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), "AAA");
}

// A block header followed by the given code-length code.
Bytes blockWith(std::uint32_t symbols, std::initializer_list<std::pair<std::uint32_t, int>> fields) {
  Bytes packed;
  codecs::BitWriter<codecs::BitOrder::MsbFirst> bits(packed);
  bits.put(symbols, 16);
  for (const auto& [value, width] : fields) bits.put(value, width);
  return packed;
}

TEST(LhStatic, DamageIsAnsweredWithItsFault) {
  const struct {
    const char* name;
    Bytes packed;
    LhFault fault;
  } cases[] = {
      {"block of no symbols", blockWith(0, {{0, 5}, {0, 5}}), LhFault::BadTable},
      {"code-length count above 19", blockWith(5, {{20, 5}}), LhFault::BadTable},
      {"single code-length symbol beyond 18", blockWith(5, {{0, 5}, {25, 5}}), LhFault::BadTable},
      // Three code lengths of 1: over-full.
      {"over-full code", blockWith(5, {{3, 5}, {1, 3}, {1, 3}, {1, 3}, {0, 2}, {0, 9}, {65, 9}}), LhFault::BadTable},
      // A length of 7 + 10 one bits: above 16.
      {"code length above 16", blockWith(5, {{1, 5}, {7, 3}, {0x3FF, 10}, {0, 1}}), LhFault::BadTable},
      {"literal symbol beyond 509", blockWith(5, {{0, 5}, {0, 5}, {0, 9}, {510, 9}}), LhFault::BadTable},
      {"tables cut short", Bytes(HandMade.begin(), HandMade.begin() + 4), LhFault::InputEnded},
      {"longer than the data", HandMade, LhFault::InputEnded},
  };
  for (const auto& c : cases) {
    const auto result = decodeLh(c.packed, 5);
    EXPECT_EQ(result.fault, c.fault) << c.name;
    EXPECT_FALSE(result.done) << c.name;
  }
}

}  // namespace
