// MatchFinder: the longest earlier match at a position of a block held
// whole in memory, through hash chains of three-byte prefixes, for the
// encoders that make members for tests and benchmarks. Searching is bounded
// by a chain depth, so the encoders stay quick rather than thorough.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace codecs {

struct Match {
  std::size_t length = 0;
  std::size_t back = 0;  // 1 = the byte just before
};

class MatchFinder {
 public:
  static constexpr std::size_t LongestBack = 65535;

  void reset(std::span<const unsigned char> data) {
    data_ = data;
    head_.fill(-1);
  }
  // The longest match at pos of at most `longest` bytes reaching back at
  // most `furthest` (<= LongestBack), or a length below 3 when none.
  Match find(std::size_t pos, std::size_t furthest, std::size_t longest) const {
    Match best;
    if (pos + 3 > data_.size()) return best;
    longest = std::min(longest, data_.size() - pos);
    std::int64_t candidate = head_[hash(pos)];
    for (int depth = 0; depth < 48 && candidate >= 0; ++depth) {
      const auto from = static_cast<std::size_t>(candidate);
      const std::size_t back = pos - from;
      if (back > furthest) break;
      std::size_t length = 0;
      while (length < longest && data_[from + length] == data_[pos + length]) ++length;
      if (length > best.length) {
        best = {length, back};
        if (length == longest) break;
      }
      const std::int64_t next = prev_[from & LongestBack];
      if (next >= candidate) break;  // the ring slot was taken over by a later position
      candidate = next;
    }
    return best;
  }
  // Records position pos (call for every position in order).
  void insert(std::size_t pos) {
    if (pos + 3 > data_.size()) return;
    const std::size_t h = hash(pos);
    prev_[pos & LongestBack] = head_[h];
    head_[h] = static_cast<std::int64_t>(pos);
  }

 private:
  std::size_t hash(std::size_t pos) const {
    const std::uint32_t v = static_cast<std::uint32_t>(data_[pos]) << 16 | static_cast<std::uint32_t>(data_[pos + 1]) << 8 |
                            data_[pos + 2];
    return (v * 2654435761u) >> 17;
  }

  std::span<const unsigned char> data_;
  std::array<std::int64_t, std::size_t{1} << 15> head_{};
  std::array<std::int64_t, LongestBack + 1> prev_{};
};

}  // namespace codecs
