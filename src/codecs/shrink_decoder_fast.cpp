// The block form of the shrink decoder: whole strings written straight into
// the caller's region, with the decoder's counters in locals.
#include <cstring>

#include "codecs/shrink_decoder.h"

namespace codecs {

namespace {

// A string written earlier in the block, copied Slack bytes at a time: it
// ends before out, so every byte it needs is read before it could be
// overwritten, and the moves stay within the slack after the string.
[[gnu::always_inline]] inline void copyEarlier(unsigned char* out, const unsigned char* from, int length) {
  for (int i = 0; i < length; i += 16) {
    unsigned char move[16];
    std::memcpy(move, from + i, 16);
    std::memcpy(out + i, move, 16);
  }
}

}  // namespace

// The common run of codes: each a byte or a code vouched for whose string
// fits with Slack bytes to spare, or the code being defined when the
// previous string lies just before. It stops before the first code that is
// anything else (a control code, the first code of the member, a code left
// to the walk, a string that does not fit), leaving that code unread for
// decodeCode, or where the input ends. Each code it takes has the effect
// decodeCode gives it.
std::size_t ShrinkDecoder::commonStrings(unsigned char* __restrict out, std::size_t written, std::size_t most,
                                         std::int64_t blockStart) {
  if (previous_ == NoPrevious) return written;
  const std::size_t fitLimit = most >= Slack ? most - Slack : 0;
  LsbBitReader bits = bits_;
  int previous = previous_;
  int nextFree = nextFree_;
  int freeAt = freeAt_;
  const int codeSize = codeSize_;
  std::int64_t previousAt = previousAt_;
  if (previousAt < blockStart || previousAt + length_[static_cast<std::size_t>(previous)] !=
                                     blockStart + static_cast<std::int64_t>(written))
    previousAt = -1;
  std::uint16_t* const parents = parent_.data();
  std::uint8_t* const finals = final_.data();
  std::uint16_t* const lengths = length_.data();
  std::int64_t* const positions = position_.data();
  const std::uint16_t* const frees = free_.data();
  for (;;) {
    if (!bits.need(codeSize)) break;
    const auto code = static_cast<int>(bits.peek(codeSize));
    int length = lengths[code];
    unsigned char* const at = out + written;
    if (length == 0) {
      // The string being defined: the previous one and its own first byte,
      // an overlapping copy of the previous string, byte by byte.
      if (code != nextFree || previousAt < 0) break;
      length = lengths[previous] + 1;
      if (written + static_cast<std::size_t>(length) > fitLimit) break;
      bits.drop(codeSize);
      const unsigned char* const from = out + (previousAt - blockStart);
      for (int i = 0; i < length; ++i) at[i] = from[i];
    } else {
      if (written + static_cast<std::size_t>(length) > fitLimit) break;
      bits.drop(codeSize);
      if (code < 256) {
        at[0] = static_cast<unsigned char>(code);
      } else {
        const std::int64_t earlier = positions[code];
        if (earlier >= blockStart) {
          copyEarlier(at, out + (earlier - blockStart), length);
        } else {
          // Not in this block: the chain of parents, written from the end.
          unsigned char* put = at + length;
          int link = code;
          while (link >= FirstFree) {
            *--put = finals[link];
            link = parents[link];
          }
          *--put = static_cast<unsigned char>(link);
        }
        // The latest copy is the likeliest to be in the block later.
        positions[code] = blockStart + static_cast<std::int64_t>(written);
      }
    }
    if (nextFree < Codes) {
      const int known = lengths[previous];
      parents[nextFree] = static_cast<std::uint16_t>(previous);
      finals[nextFree] = at[0];
      lengths[nextFree] = static_cast<std::uint16_t>(known == 0 ? 0 : known + 1);
      positions[nextFree] = known != 0 && previousAt >= 0 ? previousAt : -1;
      nextFree = frees[++freeAt];
    }
    previous = code;
    previousAt = blockStart + static_cast<std::int64_t>(written);
    written += static_cast<std::size_t>(length);
  }
  bits_ = bits;
  previous_ = static_cast<std::uint16_t>(previous);
  nextFree_ = nextFree;
  freeAt_ = freeAt;
  previousAt_ = previousAt;
  return written;
}

}  // namespace codecs
