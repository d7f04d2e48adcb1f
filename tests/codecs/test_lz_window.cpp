// LzWindow, under distilled members and CrLZH files: matches of every
// length from 1 to 40 at near and far distances, overlapping their own
// output and wrapping round the ring, copied into areas of awkward sizes,
// against a plain walk over a history of everything produced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/lz_window.h"

namespace {

constexpr std::size_t Longest = 64;   // a ring of 128

TEST(LzWindow, MatchesOfEveryLengthCopyAsTheWalkDoes) {
  for (const std::uint32_t seed : {1u, 7u, 16u, 17u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    codecs::LzWindow<Longest> window;
    window.reset(' ');
    std::vector<unsigned char> history;   // the reference
    std::vector<unsigned char> out(40000);
    unsigned char* at = out.data();
    std::uint32_t state = seed;
    auto next = [&state](std::uint32_t below) {
      state = state * 1103515245u + 12345u;
      return (state >> 8) % below;
    };
    while (at + 64 < out.data() + out.size()) {
      if (next(4) == 0) {
        const auto byte = static_cast<unsigned char>('a' + next(26));
        window.put(at, byte);
        history.push_back(byte);
        continue;
      }
      const std::uint32_t length = 1 + next(40);
      const std::uint32_t distance = next(3) == 0 ? 1 + next(4) : 1 + next(static_cast<std::uint32_t>(Longest));
      window.startMatch(length, distance);
      for (std::uint32_t i = 0; i < length; ++i) {
        const std::size_t made = history.size();
        history.push_back(made >= distance ? history[made - distance] : ' ');
      }
      // The match goes out through areas of 1 to 19 bytes.
      while (window.matching()) {
        unsigned char* end = at + 1 + next(19);
        window.copy(at, end);
      }
    }
    const std::size_t made = static_cast<std::size_t>(at - out.data());
    ASSERT_EQ(made, history.size());
    EXPECT_TRUE(std::equal(history.begin(), history.end(), out.begin()));
  }
}

}  // namespace
