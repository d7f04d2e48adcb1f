// ZIP method 6 (imploded): round trips through the project's encoder in
// all four combinations of window and tables, the code assignment of the
// Shannon-Fano tables, a stream written out by hand, and damage.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "block_forms.h"
#include "codec_support.h"
#include "codecs/implode_decoder.h"
#include "codecs/implode_encoder.h"
#include "round_trip.h"

namespace {

using codec_test::Bytes;
using codecs::ImplodeDecoder;
using codecs::ImplodeFault;

// Every combination of window and tables the encoder makes.
const struct {
  const char* name;
  codecs::ImplodeOptions options;
} Combinations[] = {
    {"4 KB, two tables", {false, false, false, true}},
    {"8 KB, three tables", {true, true, false, true}},
    {"4 KB, three tables, uneven lengths", {false, true, true, true}},
    {"8 KB, two tables, uneven lengths", {true, false, true, true}},
    {"literals only", {false, true, false, false}},
};

TEST(Implode, RoundTripsInEveryWindowAndTableCombination) {
  auto encoder = std::make_unique<codecs::ImplodeEncoder>();
  for (const auto& c : Combinations) {
    codec_test::expectRoundTrips<ImplodeDecoder>(
        c.name,
        [&](const Bytes& bytes) {
          Bytes packed;
          encoder->encode(bytes, packed, c.options);
          return packed;
        },
        [&](ImplodeDecoder& d, codecs::ByteInput& input, std::uint64_t length) {
          d.reset(input, length, c.options.bigWindow, c.options.literalTable);
        });
  }
}

// Lengths 1, 2, 3, 3: the longest codes are all zeros, the shortest all
// ones, and within a length the higher value has the lower code.
TEST(Implode, ShannonFanoCodesRunFromTheLongestUp) {
  codecs::PrefixCode<4, 8, codecs::BitOrder::LsbFirst> code;
  const std::uint8_t lengths[] = {1, 2, 3, 3};
  ASSERT_TRUE(code.buildImplode(lengths, 4));
  std::map<int, std::pair<std::uint32_t, int>> codes;
  code.forEachCode([&](int symbol, std::uint32_t value, int length) { codes[symbol] = {value, length}; });
  const std::map<int, std::pair<std::uint32_t, int>> expected{{0, {0b1, 1}}, {1, {0b01, 2}}, {2, {0b001, 3}}, {3, {0b000, 3}}};
  EXPECT_EQ(codes, expected);
  // Over-full: three codes of one bit.
  const std::uint8_t overFull[] = {1, 1, 1, 3};
  EXPECT_FALSE(code.buildImplode(overFull, 4));
}

// Two tables of 64 six-bit codes (value v has code 63 - v): a literal A,
// then a match of distance 1 and length 2 + 3, which repeats it.
const Bytes HandMade{0x03, 0xF5, 0xF5, 0xF5, 0xF5, 0x03, 0xF5, 0xF5, 0xF5, 0xF5, 0x83, 0x00, 0xFF, 0x03};

auto decodeImplode(const Bytes& packed, std::uint64_t length) {
  auto decoder = std::make_unique<ImplodeDecoder>();
  return codec_test::decodeWith(*decoder, packed, [&](ImplodeDecoder& d, codecs::ByteInput& input) {
    d.reset(input, length, false, false);
  });
}

TEST(Implode, HandMadeStreamDecodes) {
  const auto result = decodeImplode(HandMade, 6);
  EXPECT_EQ(result.fault, ImplodeFault::None);
  EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), "AAAAAA");
  // The match may be cut at the stated length.
  EXPECT_EQ(decodeImplode(HandMade, 4).bytes.size(), 4u);
}

TEST(Implode, DamageIsAnsweredWithItsFault) {
  Bytes shortTable = HandMade;
  shortTable[0] = 0x02;  // three runs of 16: 48 values, not 64
  Bytes longTable = HandMade;
  longTable[1] = 0xF0;   // lengths of 1 bit for 16 values: over-full
  const struct {
    const char* name;
    Bytes packed;
    std::uint64_t length;
    ImplodeFault fault;
  } cases[] = {
      {"table that does not add up", shortTable, 6, ImplodeFault::BadTable},
      {"over-full table", longTable, 6, ImplodeFault::BadTable},
      {"tables cut short", Bytes(HandMade.begin(), HandMade.begin() + 7), 6, ImplodeFault::InputEnded},
      {"longer than the data", HandMade, 40, ImplodeFault::InputEnded},
  };
  for (const auto& c : cases) {
    const auto result = decodeImplode(c.packed, c.length);
    EXPECT_EQ(result.fault, c.fault) << c.name;
    EXPECT_FALSE(result.done) << c.name;
  }
}

// The block form writes literals and matches into the caller's region and
// copies a match from the region itself, or from the window for the part
// before it; it leaves the last symbols of a room and of the input to the
// walk. In every combination of window and tables, on members of the
// encoder and on the same with bytes changed (matches reaching before the
// start, codes that match nothing), it must give the walk's bytes and fault.
TEST(Implode, BlockFormAgreesWithTheWalk) {
  Bytes data = codec_test::textBytes(120000);
  const Bytes noise = codec_test::randomBytes(20000, 3);
  data.insert(data.end(), noise.begin(), noise.end());
  data.insert(data.end(), 5000, 'a');
  // Patterns of every short period: matches that overlap their source.
  for (std::size_t period = 2; period <= 20; ++period)
    for (std::size_t i = 0; i < 400; ++i) data.push_back(static_cast<unsigned char>('A' + (i * 7 + period) % period));
  const Bytes tail = codec_test::textBytes(30000);
  data.insert(data.end(), tail.begin(), tail.end());
  std::mt19937 random(31);
  auto encoder = std::make_unique<codecs::ImplodeEncoder>();
  Bytes priming;
  encoder->encode(codec_test::bytesOf("another member, another window"), priming, {true, true, false, true});
  auto prime = [&](ImplodeDecoder& d) {
    codec_test::decodeWith(d, priming,
                           [](ImplodeDecoder& p, codecs::ByteInput& input) { p.reset(input, 30, true, true); });
  };
  for (const auto& c : Combinations) {
    auto start = [&](std::uint64_t length) {
      return [&c, length](ImplodeDecoder& d, codecs::ByteInput& input) {
        d.reset(input, length, c.options.bigWindow, c.options.literalTable);
      };
    };
    Bytes packed;
    encoder->encode(data, packed, c.options);
    const auto walk = codec_test::expectFormsAgree<ImplodeDecoder>(c.name, packed, start(data.size()), prime, random);
    EXPECT_EQ(walk.fault, ImplodeFault::None) << c.name;
    EXPECT_TRUE(walk.bytes == std::string(data.begin(), data.end())) << c.name;
    codec_test::expectFormsAgree<ImplodeDecoder>(std::string(c.name) + ", stated length cut", packed,
                                                 start(data.size() / 3), prime, random);
    for (int round = 0; round < 6; ++round) {
      Bytes damaged = packed;
      for (int change = 0; change < 1 + round; ++change)
        damaged[random() % damaged.size()] ^= static_cast<unsigned char>(1 + random() % 255);
      codec_test::expectFormsAgree<ImplodeDecoder>(std::string(c.name) + ", damaged " + std::to_string(round), damaged,
                                                   start(data.size()), prime, random);
    }
  }
}

}  // namespace
