// RunLengthStage fed as an LZW stage feeds it: in strings of every length
// from 1 to 40 (across the length where the stage stops looping and calls
// memchr), into output areas of awkward sizes. Each stream must expand to
// what one plain walk over it gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/run_length_stage.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The expansion byte by byte: the reference.
Bytes walked(const Bytes& in) {
  Bytes out;
  unsigned char last = 0;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != 0x90) {
      out.push_back(last = in[i]);
      continue;
    }
    if (++i == in.size()) break;
    if (in[i] == 0)
      out.push_back(0x90);
    else
      out.insert(out.end(), in[i] - 1u, last);
  }
  return out;
}

Bytes staged(const Bytes& in, std::size_t stringSeed, std::size_t roomSeed) {
  codecs::RunLengthStage stage;
  stage.reset();
  Bytes out(walked(in).size() + 1, 0xEE);
  unsigned char* at = out.data();
  std::size_t pos = 0;
  std::size_t roomStep = roomSeed;
  for (std::size_t n = stringSeed; pos < in.size(); n = n * 7 % 41) {
    const std::size_t length = std::min<std::size_t>(1 + n % 40, in.size() - pos);
    const unsigned char* from = in.data() + pos;
    const unsigned char* const end = from + length;
    // The string goes in through areas of 1 to 23 bytes until it is used up.
    while (from != end || !stage.idle()) {
      roomStep = roomStep * 5 % 23;
      unsigned char* areaEnd = std::min(at + 1 + roomStep, out.data() + out.size() - 1);
      stage.expand(from, end, at, areaEnd);
      if (at == out.data() + out.size() - 1) break;
    }
    pos += length;
  }
  out.resize(static_cast<std::size_t>(at - out.data()));
  return out;
}

TEST(RunLengthStage, StringsOfEveryLengthExpandAsTheWalkDoes) {
  Bytes text;
  for (int i = 0; i < 3000; ++i) text.push_back(static_cast<unsigned char>("the quick brown fox "[i % 20]));
  Bytes markers = text;
  for (std::size_t i = 3; i + 1 < markers.size(); i += 1 + i % 37) {
    markers[i] = 0x90;
    markers[i + 1] = static_cast<unsigned char>(i % 5 == 0 ? 0 : i % 200);
  }
  Bytes dense;
  for (int i = 0; i < 2000; ++i) dense.push_back(i % 3 == 0 ? 0x90 : static_cast<unsigned char>(i % 7));
  const struct {
    const char* name;
    Bytes stream;
  } cases[] = {{"plain text", text}, {"markers here and there", markers}, {"markers every third byte", dense},
               {"a marker ends the stream", {'a', 'b', 0x90}}};
  for (const auto& c : cases)
    for (const std::size_t seed : {1u, 15u, 16u, 17u, 33u}) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      EXPECT_EQ(staged(c.stream, seed, seed + 3), walked(c.stream));
    }
}

}  // namespace
