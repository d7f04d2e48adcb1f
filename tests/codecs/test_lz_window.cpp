// LzWindow, under distilled members and CrLZH files: matches of every
// length from 1 to 40 at near and far distances, overlapping their own
// output, reaching back into earlier areas and wrapping round the ring,
// written into areas of awkward sizes, against a plain walk over a history
// of everything produced.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codecs/lz_window.h"

namespace {

constexpr std::size_t Longest = 64;   // a ring of 128

TEST(LzWindow, MatchesOfEveryLengthCopyAsTheWalkDoes) {
  // Areas of 1 to 19 bytes keep most matches reaching back past the area;
  // areas of up to 300 let them copy within it, with room and without.
  for (const std::uint32_t areas : {19u, 300u})
    for (const std::uint32_t seed : {1u, 7u, 16u, 17u}) {
      SCOPED_TRACE("areas " + std::to_string(areas) + ", seed " + std::to_string(seed));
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
      unsigned char* begin = at;
      unsigned char* end = at;
      // Each area is ended and a new one begun at random, as reads do.
      auto nextArea = [&] {
        window.keep(begin, at);
        begin = at;
        end = at + 1 + next(areas);
        if (end > out.data() + out.size()) end = out.data() + out.size();
      };
      while (at + 64 < out.data() + out.size()) {
        if (at == end || next(8) == 0) nextArea();
        if (next(4) == 0) {
          const auto byte = static_cast<unsigned char>('a' + next(26));
          *at++ = byte;
          history.push_back(byte);
          continue;
        }
        const std::uint32_t length = 1 + next(40);
        const std::uint32_t distance = next(3) == 0 ? 1 + next(8) : 1 + next(static_cast<std::uint32_t>(Longest));
        window.startMatch(length, distance);
        for (std::uint32_t i = 0; i < length; ++i) {
          const std::size_t made = history.size();
          history.push_back(made >= distance ? history[made - distance] : ' ');
        }
        while (window.matching()) {
          if (at == end) nextArea();
          window.copy(begin, at, end);
        }
      }
      const std::size_t made = static_cast<std::size_t>(at - out.data());
      ASSERT_EQ(made, history.size());
      EXPECT_TRUE(std::equal(history.begin(), history.end(), out.begin()));
    }
}

}  // namespace
