// The squeeze encoder over bytes in memory: both passes read whole or
// through the unpleasant input give the same stream, byte by byte and in
// bulk, and the decoder gives the source back from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>

#include "codecs/unsqueeze.h"
#include "support/memory_squeeze.h"
#include "support/unpleasant_input.h"

namespace {

using testsupport::Feed;

// Both passes over source; the squeezed stream (no trailer), in bulk into a
// region of region bytes, or a byte at a time.
std::string squeeze(std::string_view source, Feed feed, std::size_t region, bool bulk) {
  const std::optional<std::string> stream = testsupport::squeezeInMemory(source, feed, region, "T.TXT", bulk);
  EXPECT_TRUE(stream.has_value());
  return stream.value_or("");
}

std::string unsqueeze(std::string_view stream) {
  testsupport::MemoryInput input(stream, Feed::Unpleasant);
  auto decoder = std::make_unique<codecs::SqDecoder>();
  EXPECT_EQ(decoder->openFile(input.input()), codecs::SqOpenFault::None);
  EXPECT_STREQ(decoder->storedName(), "T.TXT");
  return testsupport::drain([&] { return decoder->get(); });
}

TEST(CodecSqEncoder, TheSameStreamWhateverTheInputAndRegion) {
  std::mt19937 random(31);
  std::string runs;
  for (int i = 0; i < 2000; ++i) runs.append(1 + random() % 300, static_cast<char>(random() % 4 == 0 ? 0x90 : random() % 7));
  // Long plain stretches go out through the codes of byte pairs: two pairs
  // a store while no byte's code is longer than 14 bits (letters of text),
  // a pair and a byte when some are longer (counts in Fibonacci ratios give
  // codes cut to 16 bits).
  std::string letters;
  for (int i = 0; i < 150000; ++i) letters.push_back(static_cast<char>('a' + std::min(random() % 64, random() % 26)));
  std::string deep;
  unsigned a = 8, b = 8;
  for (char symbol = 'A'; symbol <= 'T'; ++symbol, b = a + b, a = b - a) deep.append(a, symbol);
  std::shuffle(deep.begin(), deep.end(), random);
  const std::string sources[] = {"", "x", "AAAB", runs, std::string(70000, 'q') + "AB", letters, deep};
  for (const std::string& source : sources) {
    const std::string want = squeeze(source, Feed::Whole, 65536, false);
    // An empty source has only the end symbol, of a code of no bits: a
    // node table of no nodes, which no reader accepts (Q S passes such a
    // file on).
    if (!source.empty()) {
      EXPECT_EQ(unsqueeze(want), source) << source.size() << " bytes";
    }
    for (Feed feed : testsupport::BothFeeds)
      for (std::size_t region : {std::size_t{1}, std::size_t{7}, std::size_t{4096}})
        EXPECT_TRUE(squeeze(source, feed, region, true) == want)
            << source.size() << " bytes, " << testsupport::feedName(feed) << " input, region " << region;
  }
}

// Known-good bytes: "AAAB" is the symbols A 90 03 B and the end. The header
// holds the sum 0105, the name and four merged nodes; the codes fill two
// bytes.
TEST(CodecSqEncoder, KnownBytesOfAShortFile) {
  const char want[] = "\x76\xFF\x05\x01T.TXT\0\x04\0"
                    "\x03\0\x01\0\xBD\xFF\x02\0\xBE\xFF\x6F\xFF\xFC\xFF\xFF\xFE"
                    "\x3B\x09";
  const std::string stream = squeeze("AAAB", Feed::Unpleasant, 64, true);
  EXPECT_EQ(stream, std::string(want, sizeof want - 1));
  EXPECT_EQ(unsqueeze(stream), "AAAB");
}

}  // namespace
