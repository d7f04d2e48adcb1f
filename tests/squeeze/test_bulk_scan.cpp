// The bulk passes of the squeeze encoder against the byte-wise stages:
// countRunSymbols against nextRunSymbol one symbol at a time, encodeBody
// against nextPackedByte, over inputs whose groups fall on every kind of
// edge (runs of 0x90, runs around 255, runs and groups cut by a refill of
// the input region, the end, counts past the cap) and over input regions
// from one byte to half the buffer.
#include <random>

#include "codecs/sq_encoder.h"
#include "sq_test_support.h"

namespace {

using sqtest::hex;

struct ScanCase {
  const char* label;
  std::string data;
};

std::string repeat(std::size_t count, int value) { return std::string(count, static_cast<char>(value)); }

// Runs of every length up to 600 of a few bytes, 0x90 among them, one
// after another, sometimes the same byte again.
std::string mixedRuns(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  static const int choices[] = {0x90, 0x00, 0x41, 0xFF, 0x03};
  std::string out;
  while (out.size() < size) {
    int byte = choices[random() % 5];
    std::size_t length = random() % 4 == 0 ? 250 + random() % 12 : 1 + random() % (random() % 2 ? 4 : 600);
    out.append(length, static_cast<char>(byte));
  }
  out.resize(size);
  return out;
}

std::string text(std::size_t size) {
  static const char* words[] = {"squeeze ", "the ", "fiLLe ", "\x90", "aaa ", "    ", "zz", "\r\n"};
  std::mt19937 random(7);
  std::string out;
  while (out.size() < size) out += words[random() % 8];
  out.resize(size);
  return out;
}

// Runs of exactly three, alternating two bytes: 0x90 and 0x03 each count
// once per run, past 65,535.
std::string runsOfThree(std::size_t runs) {
  std::string out;
  for (std::size_t i = 0; i < runs; ++i) out.append(3, i % 2 ? 'b' : 'a');
  return out;
}

std::string alternating(std::size_t size) {
  std::string out;
  for (std::size_t i = 0; i < size; ++i) out.push_back(i % 2 ? 'y' : 'x');
  return out;
}

// Plain stretches of every length from 0 to 50, each ended by a group
// start (a run of three, a 0x90, a run of four), so that the scan finds one
// in every byte of its eight- and sixteen-byte steps.
std::string groupsAfterEveryStretch() {
  static const char* const ends[] = {"ppp", "\x90", "pppp"};
  std::string out;
  for (std::size_t length = 0; length <= 50; ++length) {
    for (const char* end : ends) {
      for (std::size_t k = 0; k < length; ++k) out.push_back(static_cast<char>('a' + k % 23));
      out += end;
    }
  }
  return out;
}

std::vector<ScanCase> cases() {
  return {
      {"empty", ""},
      {"one byte", "q"},
      {"one 0x90", repeat(1, 0x90)},
      {"two equal bytes", "qq"},
      {"three equal bytes", "qqq"},
      {"runs of 0x90", repeat(3, 0x90) + "a" + repeat(300, 0x90) + "aa" + repeat(2, 0x90)},
      {"a run of 255", repeat(255, 'r')},
      {"a run of 256", repeat(256, 'r')},
      {"a run of 257", repeat(257, 'r')},
      {"runs of 254 to 258 and 510", "a" + repeat(254, 'r') + "b" + repeat(258, 'r') + "c" + repeat(510, 'r') + "d"},
      {"a pair and runs before 0x90", "xx" + repeat(1, 0x90) + "yyy" + repeat(1, 0x90) + repeat(4, 0)},
      {"a run ends the source", "abc" + repeat(40, 'z')},
      {"a pair ends the source", "abcdefgzz"},
      {"runs across many regions", "s" + repeat(100000, 'Z') + "t" + repeat(70000, 0x90) + "u"},
      {"mixed runs and markers", mixedRuns(120000, 5)},
      {"text with markers and runs", text(150000)},
      {"a byte counted past 65,535", alternating(140000)},
      {"runs counted past 65,535", runsOfThree(70000)},
      {"group starts after stretches of every length", groupsAfterEveryStretch()},
  };
}

// How the input reaches readByte: the refill count (0: the whole source in
// memory, as the second pass replays a file that fitted).
std::vector<std::uint32_t> refills(std::size_t size) {
  if (size <= 4096) return {0, 1, 2, 3, 7, 255, 256, 257, 32760};
  return {7, 257, 4093, 32760};
}

class SqBulkScan : public sqtest::CoderTest, public ::testing::WithParamInterface<ScanCase> {
 protected:
  void source(std::string_view data, std::uint32_t refill) {
    if (refill == 0) {
      memoryInput(data);
    } else {
      fileInput(data, refill);
    }
  }

  struct Counted {
    std::array<std::uint16_t, SymbolCount> weights{};
    std::uint16_t checksum = 0;
    std::uint32_t position = 0;
    std::uint32_t count = 0;
    int after = 0;
    bool operator==(const Counted&) const = default;
  };
  template <typename Count>
  Counted counted(std::string_view data, std::uint32_t refill, Count count) {
    source(data, refill);
    sqtest::resetRunEncoder(transfer);
    sqtest::tree().reset();
    count();
    Counted out;
    for (int s = 0; s < SymbolCount; ++s) out.weights[static_cast<std::size_t>(s)] = sqtest::tree().nodes[s].weight;
    out.checksum = sqtest::runs().checksum();
    out.position = transfer.inputPosition;
    out.count = transfer.inputCount;
    out.after = sqtest::nextRunSymbol();
    return out;
  }

  // The bit stream of the codes now built, a byte at a time.
  std::string byteWiseStream(std::string_view data, std::uint32_t refill) {
    source(data, refill);
    std::uint32_t half = store.copyBufferSize / 2;
    transfer.outputStart = transfer.outputPosition = half;
    transfer.outputEnd = store.copyBufferSize;
    sqtest::encoder().resetPacker();
    sqtest::writeSqHeader(transfer, "T.TXT");
    sqtest::resetRunEncoder(transfer);
    std::string out(reinterpret_cast<const char*>(transfer.data + half), transfer.outputPosition - half);
    for (int b = sqtest::nextPackedByte(); b >= 0; b = sqtest::nextPackedByte()) out.push_back(static_cast<char>(b));
    return out;
  }

  // The same written by encodeBody into an output region of region bytes.
  std::string bulkStream(std::string_view data, std::uint32_t refill, std::uint32_t region) {
    source(data, refill);
    std::uint32_t half = store.copyBufferSize / 2;
    transfer.outputStart = transfer.outputPosition = half;
    transfer.outputEnd = half + region;
    sqtest::encoder().resetPacker();
    int result;
    {
      dos::File out(dos::createFile("C:\\BODY.SQ"));
      EXPECT_TRUE(out.isOpen());
      result = sqtest::encodeBody(transfer, out.get(), "T.TXT");
    }
    EXPECT_EQ(result, 0);
    return readHostFile("BODY.SQ");
  }
};

std::string countedText(const std::array<std::uint16_t, SymbolCount>& weights) {
  std::string out;
  for (int s = 0; s < SymbolCount; ++s) {
    if (weights[static_cast<std::size_t>(s)] != 0) out += std::to_string(s) + ":" + std::to_string(weights[static_cast<std::size_t>(s)]) + " ";
  }
  return out;
}

TEST_P(SqBulkScan, CountsAsTheRunStageDoes) {
  const ScanCase& c = GetParam();
  for (std::uint32_t refill : refills(c.data.size())) {
    SCOPED_TRACE("refill " + std::to_string(refill));
    Counted want = counted(c.data, refill, [] {
      for (int s = sqtest::nextRunSymbol(); s >= 0; s = sqtest::nextRunSymbol()) {
        if (sqtest::tree().nodes[s].weight < codecs::WeightCap) ++sqtest::tree().nodes[s].weight;
      }
    });
    Counted got = counted(c.data, refill, [] { sqtest::countRunSymbols(); });
    EXPECT_EQ(countedText(got.weights), countedText(want.weights));
    EXPECT_EQ(got.checksum, want.checksum);
    EXPECT_EQ(got.checksum, sqtest::sum16(c.data));
    EXPECT_EQ(got.position, want.position) << "the input region is left as readByte leaves it";
    EXPECT_EQ(got.count, want.count) << "a short refill sets the next request";
    EXPECT_EQ(got.after, -1) << "the end repeats";
  }
}

TEST_P(SqBulkScan, WritesTheStreamThePackerHandsOut) {
  const ScanCase& c = GetParam();
  analyse(c.data);
  for (std::uint32_t refill : refills(c.data.size())) {
    std::string want = byteWiseStream(c.data, refill);
    for (std::uint32_t region : {store.copyBufferSize - store.copyBufferSize / 2, 8u, 13u}) {
      std::string got = bulkStream(c.data, refill, region);
      ASSERT_EQ(got.size(), want.size()) << "refill " << refill << ", output region " << region;
      ASSERT_TRUE(got == want) << "refill " << refill << ", output region " << region;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SqBulkScan, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ScanCase>& p) { return sqtest::caseName(p.param.label); });

using SqBulkScanEdges = SqBulkScan;

// The second pass may meet symbols the first never saw (the file changed
// in between): their codes have no bits, in both ways of writing.
TEST_F(SqBulkScanEdges, SymbolsWithoutACodeSendNothing) {
  const std::string first = "abcabc" + repeat(10, 'a');
  const std::string changed = "abXXXYcab" + repeat(1, 0x90) + repeat(300, 'a') + "Z";
  for (std::uint32_t refill : {0u, 1u, 4u}) {
    // The header holds the checksum of the first pass.
    analyse(first);
    std::string want = byteWiseStream(changed, refill);
    analyse(first);
    EXPECT_EQ(hex(bulkStream(changed, refill, 16)), hex(want)) << "refill " << refill;
  }
}

// Counting that starts after the run stage has already sent symbols goes
// on from where it stands.
TEST_F(SqBulkScanEdges, CountingGoesOnFromAStartedStage) {
  const std::string data = "aaaa" + repeat(1, 0x90) + "bbb" + repeat(600, 'c');
  for (int sent = 1; sent <= 6; ++sent) {
    auto from = [&](auto count) {
      memoryInput(data);
      sqtest::resetRunEncoder(transfer);
      sqtest::tree().reset();
      for (int i = 0; i < sent; ++i) sqtest::nextRunSymbol();
      count();
      std::array<std::uint16_t, SymbolCount> weights{};
      for (int s = 0; s < SymbolCount; ++s) weights[static_cast<std::size_t>(s)] = sqtest::tree().nodes[s].weight;
      return countedText(weights) + " sum " + std::to_string(sqtest::runs().checksum());
    };
    std::string want = from([] {
      for (int s = sqtest::nextRunSymbol(); s >= 0; s = sqtest::nextRunSymbol()) ++sqtest::tree().nodes[s].weight;
    });
    EXPECT_EQ(from([] { sqtest::countRunSymbols(); }), want) << sent << " symbols sent first";
  }
}

}  // namespace
