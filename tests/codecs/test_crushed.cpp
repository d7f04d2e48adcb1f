// ARC method 10 (crushed): the decoder against the test packer, known
// streams built bit by bit, damaged and cut input, the stated length, and
// the real PAK member.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "codec_drive.h"
#include "codecs/bit_writer.h"
#include "codecs/crushed.h"
#include "codecs/crushed_encoder.h"
#include "codecs/crushed_model.h"

namespace {

using codecs::CrushedDecoder;
using codecs::CrushedFault;
using codectest::Bytes;

auto decode(const Bytes& packed, std::uint64_t length, std::size_t inChunk = 0, std::size_t outArea = 4096) {
  return codectest::decodeMember<CrushedDecoder>(packed, length, inChunk, outArea);
}

TEST(Crushed, RoundTripsThroughThePacker) {
  for (const auto& sample : codectest::roundTripSamples()) {
    SCOPED_TRACE(sample.name);
    const Bytes packed = codecs::crushBytes(sample.bytes);
    const auto result = decode(packed, sample.bytes.size());
    EXPECT_EQ(result.fault, CrushedFault::None);
    EXPECT_FALSE(result.stalled);
    EXPECT_TRUE(result.bytes == sample.bytes);
  }
}

TEST(Crushed, AwkwardChunksGiveTheSameBytes) {
  const Bytes data = codectest::textBytes(70000, 11);
  const Bytes packed = codecs::crushBytes(data);
  struct Case {
    std::size_t in, out;
  };
  for (const Case c : {Case{1, 1}, Case{1, 4096}, Case{7, 13}, Case{4096, 1}, Case{333, 65536}}) {
    SCOPED_TRACE(testing::Message() << "input " << c.in << ", output " << c.out);
    const auto result = decode(packed, data.size(), c.in, c.out);
    EXPECT_EQ(result.fault, CrushedFault::None);
    EXPECT_TRUE(result.bytes == data);
  }
}

// Streams written by hand from the format: flagged literals, the string
// just defined, and direct coding never reached this early.
TEST(Crushed, KnownStreams) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, int>> bits;   // value, width
    std::string expected;
  };
  const Case cases[] = {
      // 'A' (w 1), 'B' (w 1; entry 257 = AB), end: flag 1, w 1, v 0.
      {"two literals", {{0, 1}, {'A', 8}, {0, 1}, {'B', 8}, {1, 1}, {0, 1}}, "AB"},
      // 'A', then 257 before it exists: the string just defined, AA; w is
      // 1, v = 1. Entry 257 = AA, then 258 = AAA... end at w 2.
      {"string just defined", {{0, 1}, {'A', 8}, {1, 1}, {1, 1}, {1, 1}, {0, 2}}, "AAA"},
      // A run: 'x' 0x90 5 is five x; 0x90 0 is one 0x90 and x stays the
      // byte that 0x90 3 repeats twice more. Width 2 from the fourth
      // symbol, 3 from the sixth.
      {"run expansion",
       {{0, 1}, {'x', 8}, {0, 1}, {0x90, 8}, {0, 1}, {5, 8}, {0, 1}, {0x90, 8}, {0, 1}, {0, 8}, {0, 1},
        {0x90, 8}, {0, 1}, {3, 8}, {1, 1}, {0, 3}},
       "xxxxx\x90xx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes packed;
    codecs::LsbBitWriter bits(packed);
    for (const auto& [value, width] : c.bits) bits.put(value, width);
    const auto result = decode(packed, c.expected.size() + 10);
    EXPECT_EQ(result.fault, CrushedFault::None);
    EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), c.expected);
  }
}

TEST(Crushed, BadCodesAreFaults) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::uint32_t, int>> bits;
  };
  const Case cases[] = {
      {"string code first", {{1, 1}, {1, 1}}},
      // After five literals the next free entry is 261 and the width 3:
      // 263 is beyond it.
      {"code beyond the table",
       {{0, 1}, {'A', 8}, {0, 1}, {'B', 8}, {0, 1}, {'C', 8}, {0, 1}, {'D', 8}, {0, 1}, {'E', 8}, {1, 1}, {7, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes packed;
    codecs::LsbBitWriter bits(packed);
    for (const auto& [value, width] : c.bits) bits.put(value, width);
    const auto result = decode(packed, 100);
    EXPECT_EQ(result.fault, CrushedFault::BadCode);
  }
}

TEST(Crushed, CutInputEndsWithAFault) {
  const Bytes data = codectest::textBytes(3000, 12);
  codectest::expectCutsEndEarly(
      codecs::crushBytes(data), data, 0, [&](const Bytes& cut) { return decode(cut, data.size(), 5); },
      CrushedFault::InputEnded);
}

TEST(Crushed, DamagedInputEndsWithinItsLength) {
  const Bytes data = codectest::textBytes(20000, 13);
  const Bytes packed = codecs::crushBytes(data);
  codectest::expectFlipsEndWithin(packed, 0, 97, data.size(),
                                  [&](const Bytes& damaged) { return decode(damaged, data.size()); });
}

TEST(Crushed, OutputStopsAtTheStatedLength) {
  const Bytes data = codectest::textBytes(10000, 14);
  const Bytes packed = codecs::crushBytes(data);
  codectest::expectStopsAtTheLength(data, [&](std::size_t length) { return decode(packed, length, 0, 1000); });
  // A stated length beyond the data: the end code ends it short.
  const auto longer = decode(packed, data.size() + 500);
  EXPECT_EQ(longer.fault, CrushedFault::None);
  EXPECT_TRUE(longer.bytes == data);
}

TEST(Crushed, RealPakMember) {
  const auto archive = codectest::wildFile("license_crushed.pak");
  if (!archive) GTEST_SKIP() << "no ../shared";
  const auto member = codectest::firstArcMember(*archive);
  ASSERT_TRUE(member);
  ASSERT_EQ(member->method, 10);
  for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{17}}) {
    const auto result = decode(member->packed, member->length, chunk, chunk == 0 ? 65536 : chunk);
    EXPECT_EQ(result.fault, CrushedFault::None);
    EXPECT_EQ(result.bytes.size(), 11357u);
    EXPECT_EQ(codectest::crc16(result.bytes), member->crc);
  }
}

// The ageing scan of a full table as the format states it: from one past
// the scan position upward (wrapping to the first entry), each entry met
// is a candidate if younger than all before it and is then aged; the scan
// stops at an entry aged to 0 or back at its start.
struct PlainScan {
  std::vector<std::uint8_t> age;
  int scan = codecs::CrushedModel::FirstEntry;

  int place() {
    constexpr int Size = codecs::CrushedModel::TableSize;
    const int start = scan;
    int at = start;
    int lowest = codecs::CrushedModel::FreshAge + 1;
    int chosen = at;
    int after = 0;
    do {
      at = at == Size - 1 ? codecs::CrushedModel::FirstEntry : at + 1;
      if (age[static_cast<std::size_t>(at)] < lowest) {
        lowest = age[static_cast<std::size_t>(at)];
        chosen = at;
      }
      after = age[static_cast<std::size_t>(at)] > 0 ? age[static_cast<std::size_t>(at)] - 1 : 0;
      age[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(after);
    } while (after != 0 && at != start);
    scan = at;
    return chosen;
  }
};

// The model's scan picks the same entries and leaves the same ages as the
// plain scan, over tables of ages that stop it at once, after long runs of
// old entries, never (every entry 2 or more old, so the scan goes all the
// way round, more than once in a row), and at the table's wrap.
TEST(Crushed, TheAgeingScanChoosesAsThePlainScanDoes) {
  using codecs::CrushedModel;
  using Ages = std::function<std::uint8_t(std::mt19937&, int)>;
  struct Case {
    std::string name;
    Ages age;
  };
  const Case cases[] = {
      {"random", [](std::mt19937& r, int) { return static_cast<std::uint8_t>(r() % 5); }},
      {"mostly fresh", [](std::mt19937& r, int) { return static_cast<std::uint8_t>(r() % 200 == 0 ? r() % 2 : 4); }},
      {"all old", [](std::mt19937& r, int) { return static_cast<std::uint8_t>(2 + r() % 3); }},
      {"all alike", [](std::mt19937&, int) { return std::uint8_t{3}; }},
      {"young only near the wrap",
       [](std::mt19937& r, int entry) { return static_cast<std::uint8_t>(entry > 8100 && r() % 3 == 0 ? 1 : 4); }},
  };
  // The scan starts from several places, so that its start falls at each
  // place within a group of eight ages.
  for (const Case& c : cases)
    for (const int moved : {0, 1, 6, 7}) {
      SCOPED_TRACE(c.name + ", start moved " + std::to_string(moved));
      auto model = std::make_unique<CrushedModel>();
      model->reset();
      while (model->nextFree() < CrushedModel::TableSize) model->placeForEntry();
      // Every entry young: each scan stops at the first, one further on.
      for (int step = 0; step < moved; ++step) model->placeForEntry();
      std::mt19937 random(3);
      PlainScan plain;
      plain.scan += moved;
      plain.age.assign(CrushedModel::TableSize, 0);
      for (int entry = 0; entry < CrushedModel::TableSize; ++entry) {
        const std::uint8_t age = entry < CrushedModel::FirstEntry ? CrushedModel::FreshAge : c.age(random, entry);
        model->setAge(entry, age);
        plain.age[static_cast<std::size_t>(entry)] = age;
      }
      for (int step = 0; step < 30000; ++step) {
        const int chosen = model->placeForEntry();
        ASSERT_EQ(chosen, plain.place()) << "step " << step;
        // As a new entry is stored, and now and then a string refreshed.
        model->setAge(chosen, CrushedModel::NewAge);
        plain.age[static_cast<std::size_t>(chosen)] = CrushedModel::NewAge;
        if (step % 7 == 0) {
          const int entry = CrushedModel::FirstEntry + static_cast<int>(random() % (CrushedModel::TableSize - CrushedModel::FirstEntry));
          model->setAge(entry, CrushedModel::FreshAge);
          plain.age[static_cast<std::size_t>(entry)] = CrushedModel::FreshAge;
        }
      }
      for (int entry = 0; entry < CrushedModel::TableSize; ++entry)
        ASSERT_EQ(model->age(entry), plain.age[static_cast<std::size_t>(entry)]) << "entry " << entry;
    }
}

// Every sample, long ones filling the table and replacing entries, through
// short and uneven input windows and output areas.
TEST(Crushed, UnpleasantWindowsAndAreasGiveTheSameBytes) {
  const std::size_t areas[] = {1, 61, 7, 4096, 3, 64, 300};
  codectest::expectRoundTripsUnpleasantly<CrushedDecoder>([](const Bytes& bytes) { return codecs::crushBytes(bytes); }, areas);
}

}  // namespace
