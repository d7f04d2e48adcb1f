// The first pass counted in parts at once gives the counts and the
// checksum of the plain pass, wherever the cuts fall: inside runs, among
// 0x90 bytes, in runs longer than 255, and where no cut can be made.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "sq_test_support.h"
#include "squeeze/first_pass.h"

namespace {

class FirstPass : public sqtest::CoderTest {
 protected:
  // The leaf weights and the checksum of the first pass over data, in parts.
  struct Counted {
    std::array<std::uint16_t, codecs::SymbolCount> weights{};
    std::uint16_t checksum = 0;
  };
  Counted count(const std::string& data, int parts) {
    writeHostFile("SOURCE", data);
    dos::File source(dos::openFile("C:\\SOURCE", 0));
    EXPECT_TRUE(source.isOpen());
    transfer.layOutStreams(store.copyBufferSize);
    transfer.inputHandle = source.get();
    transfer.inputCount = store.copyBufferSize;
    transfer.inputPosition = InputEmpty;
    const auto encoder = std::make_unique<codecs::SqEncoder>();
    countSource(*encoder, transfer, source.get(), static_cast<std::int64_t>(data.size()), parts);
    Counted counted;
    for (int s = 0; s < codecs::SymbolCount; ++s) counted.weights[static_cast<std::size_t>(s)] = encoder->tree.nodes[s].weight;
    counted.checksum = encoder->runs.checksum();
    return counted;
  }
};

// Bytes in runs of random lengths, 0x90 among them, with long runs where
// longRuns is set.
std::string runsOf(std::size_t size, unsigned seed, bool longRuns) {
  std::mt19937 random(seed);
  std::string data;
  while (data.size() < size) {
    const char byte = random() % 5 == 0 ? '\x90' : static_cast<char>('a' + random() % 4);
    const std::size_t length = longRuns && random() % 50 == 0 ? 200 + random() % 3000 : 1 + random() % 6;
    data.append(length, byte);
  }
  data.resize(size);
  return data;
}

// Words and line ends, as a text file holds them.
std::string text(std::size_t size) {
  static const char* const words[] = {"the ", "file ", "is ", "squeezed ", "in ", "parts\r\n", "at ", "once. "};
  std::mt19937 random(3);
  std::string data;
  while (data.size() < size) data += words[random() % 8];
  data.resize(size);
  return data;
}

TEST_F(FirstPass, PartsCountAsTheWhole) {
  struct Case {
    const char* what;
    std::string data;
  };
  std::string oneRun(300000, 'z');
  oneRun.back() = 'y';   // no cut within reach of the middle: counted whole
  std::string markers(200000, '\x90');
  markers[100000] = 'q';
  std::string longRunsAcrossEveryCut;
  for (int i = 0; i < 8; ++i) longRunsAcrossEveryCut.append(40000, static_cast<char>('A' + i));
  const Case cases[] = {
      {"text", text(400000)},
      {"short runs and 0x90", runsOf(300000, 7, false)},
      {"runs longer than 255", runsOf(500000, 8, true)},
      {"runs across the cuts", longRunsAcrossEveryCut},
      {"one run, nowhere to cut", oneRun},
      {"0x90 runs", markers},
      {"a few bytes", "abcabc"},
      {"nothing", ""},
  };
  for (const Case& c : cases) {
    const Counted plain = count(c.data, 1);
    for (int parts = 2; parts <= 4; ++parts) {
      SCOPED_TRACE(std::string(c.what) + ", parts " + std::to_string(parts));
      const Counted split = count(c.data, parts);
      EXPECT_EQ(split.checksum, plain.checksum);
      EXPECT_TRUE(split.weights == plain.weights);
    }
  }
}

// Counts past 65,535 stop there, in each part and in their sum.
TEST_F(FirstPass, CountsStopAtTheirCeilingWhenAdded) {
  std::string data;
  for (int i = 0; i < 150000; ++i) data += i % 2 ? "ab" : "ba";
  const Counted plain = count(data, 1);
  EXPECT_EQ(plain.weights['a'], codecs::WeightCap);
  const Counted split = count(data, 4);
  EXPECT_TRUE(split.weights == plain.weights);
  EXPECT_EQ(split.checksum, plain.checksum);
}

}  // namespace
