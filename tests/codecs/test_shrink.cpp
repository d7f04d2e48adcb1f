// ZIP method 1 (shrunk): round trips through the project's encoder with and
// without partial clears, a stream built code by code that shows the rules
// of a partial clear, and damaged streams answered with their fault.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "block_forms.h"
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

// Which codes a shrunk stream has defined, by number only (no strings), to
// make streams that keep to the table: the lowest free code is defined
// after each string, and a partial clear frees the codes that are no
// other's parent.
class TableModel {
 public:
  TableModel() { parent_.fill(Free); }
  int nextFree() const {
    for (int code = searchStart_; code < ShrinkDecoder::Codes; ++code)
      if (parent_[code] == Free) return code;
    return ShrinkDecoder::Codes;
  }
  void define(int previous) {
    const int code = nextFree();
    if (code == ShrinkDecoder::Codes) return;
    parent_[code] = previous;
    searchStart_ = code + 1;
  }
  void partialClear() {
    std::array<bool, ShrinkDecoder::Codes> parent{};
    for (int code = 257; code < ShrinkDecoder::Codes; ++code)
      if (parent_[code] != Free) parent[parent_[code]] = true;
    for (int code = 257; code < ShrinkDecoder::Codes; ++code)
      if (!parent[code]) parent_[code] = Free;
    searchStart_ = 257;
  }
  bool defined(int code) const { return code < 256 || parent_[code] != Free; }
  // Defined, and so are the codes its string hangs from: the code decodes.
  bool decodes(int code) const {
    for (int steps = 0; code >= 257; ++steps, code = parent_[code])
      if (parent_[code] == Free || steps > ShrinkDecoder::Codes) return false;
    return true;
  }

 private:
  static constexpr int Free = -1;
  std::array<int, ShrinkDecoder::Codes> parent_{};
  int searchStart_ = 257;
};

// A stream of count codes that mostly keeps to the table: bytes, defined
// codes, the code being defined, widenings and partial clears (the code
// defined after one may hang from a freed code, which a later definition
// can give another string). With damage, one code in 500 is any code at
// all: free ones, and ones whose string reaches a freed code.
Bytes modelledStream(std::mt19937& random, int count, bool damage) {
  Bytes packed;
  codecs::BitWriter<codecs::BitOrder::LsbFirst> bits(packed);
  TableModel table;
  int width = 9;
  int previous = -1;
  auto pick = [&](unsigned below) { return static_cast<int>(random() % below); };
  for (int i = 0; i < count; ++i) {
    const int kind = pick(1000);
    const int limit = 1 << width;
    const int next = table.nextFree();
    if (previous >= 0 && kind < 8) {
      bits.put(256, width);
      bits.put(2, width);
      table.partialClear();
      continue;
    }
    if (previous >= 0 && width < 13 && (kind < 12 || next >= limit - 8)) {
      bits.put(256, width);
      bits.put(1, width);
      ++width;
      continue;
    }
    if (kind < 14) {   // a sub-command that does nothing
      bits.put(256, width);
      bits.put(static_cast<std::uint32_t>(3 + pick(limit - 3)), width);
      continue;
    }
    int code = pick(256);
    if (damage && kind >= 998) {
      code = pick(static_cast<unsigned>(limit));
    } else if (previous >= 0 && kind >= 400) {
      if (kind < 450 && next < limit && table.decodes(previous)) {
        code = next;
      } else {
        for (int tries = 0; tries < 8; ++tries) {
          const int candidate = 257 + pick(static_cast<unsigned>(std::min(next, limit) - 256));
          if (candidate < limit && table.defined(candidate) && table.decodes(candidate)) {
            code = candidate;
            break;
          }
        }
      }
    }
    bits.put(static_cast<std::uint32_t>(code), width);
    if (previous >= 0) table.define(previous);
    previous = code;
  }
  return packed;
}

// The block form writes most strings in one piece, from where they were
// written before in the same read or by the chain of parents, and leaves
// the rest to the walk. On any stream, damaged ones included, it must give
// exactly the walk's bytes and fault.
TEST(Shrink, BlockFormAgreesWithTheWalk) {
  const Bytes text = codec_test::textBytes(200000);
  Bytes mixed = codec_test::textBytes(60000);
  const Bytes noise = codec_test::randomBytes(30000, 5);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  const struct {
    const char* name;
    const Bytes& data;
    codecs::ShrinkOptions options;
  } encoded[] = {
      {"text, table left full", text, {false, 0}},
      {"text, cleared when full", text, {true, 0}},
      {"text and noise, cleared every 700 codes", mixed, {true, 700}},
      {"text, cleared every 40 codes", text, {false, 40}},
  };
  std::mt19937 random(23);
  auto start = [](std::uint64_t length) {
    return [length](ShrinkDecoder& d, codecs::ByteInput& input) { d.reset(input, length); };
  };
  // The decoder reads another member first: reset must leave nothing of it.
  const std::string priming = "primed primed primed primed, and then some more primed text primed";
  Bytes packedPriming;
  std::make_unique<codecs::ShrinkEncoder>()->encode(codec_test::bytesOf(priming), packedPriming);
  auto prime = [&](ShrinkDecoder& d) {
    codec_test::decodeWith(d, packedPriming, start(priming.size()));
  };
  auto compare = [&](const std::string& what, const Bytes& packed, std::uint64_t length) {
    return codec_test::expectFormsAgree<ShrinkDecoder>(what, packed, start(length), prime, random);
  };
  for (const auto& c : encoded) {
    Bytes packed;
    std::make_unique<codecs::ShrinkEncoder>()->encode(c.data, packed, c.options);
    const auto walk = compare(c.name, packed, c.data.size());
    EXPECT_EQ(walk.fault, ShrinkFault::None) << c.name;
    EXPECT_EQ(walk.bytes.size(), c.data.size()) << c.name;
    compare(std::string(c.name) + ", stated length cut", packed, c.data.size() / 3);
  }
  int faults[2] = {};
  for (int round = 0; round < 80; ++round) {
    const bool damage = round % 2 == 1;
    const Bytes packed = modelledStream(random, 200 + static_cast<int>(random() % 4000), damage);
    const auto walk = compare("modelled stream " + std::to_string(round), packed, std::uint64_t{1} << 40);
    faults[damage] += walk.fault != ShrinkFault::InputEnded ? 1 : 0;
    if (walk.bytes.size() > 100) compare("modelled stream " + std::to_string(round) + ", cut", packed, walk.bytes.size() / 2);
  }
  // The streams kept to the table run to their end; most damaged ones
  // meet their damage.
  EXPECT_EQ(faults[0], 0);
  EXPECT_GT(faults[1], 20);
}

TEST(Shrink, EmptyMemberReadsNothing) {
  const auto result = decodeShrink({}, 0);
  EXPECT_EQ(result.fault, ShrinkFault::None);
  EXPECT_TRUE(result.done);
  EXPECT_TRUE(result.bytes.empty());
}

}  // namespace
