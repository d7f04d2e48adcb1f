// LzMatcher: the longest earlier match for the test packers of distilled
// members and CrLZH files, found through hash chains of three-byte
// prefixes (a bounded number of candidates each, as a packer would).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace codecs {

class LzMatcher {
 public:
  static constexpr std::size_t MinMatch = 3;

  explicit LzMatcher(std::span<const unsigned char> data)
      : data_(data), head_(HashSize, -1), chain_(data.size(), -1) {}

  struct Match {
    std::size_t length = 0;
    std::size_t distance = 0;
  };
  // The longest match for the bytes at `at` within reach bytes back, at
  // most longest bytes long; length 0 when none of MinMatch bytes.
  Match longest(std::size_t at, std::size_t reach, std::size_t longest) const {
    Match best;
    if (at + MinMatch > data_.size()) return best;
    if (longest > data_.size() - at) longest = data_.size() - at;
    int tries = 64;
    for (std::int64_t from = head_[hashAt(at)]; from >= 0 && tries-- > 0; from = chain_[static_cast<std::size_t>(from)]) {
      const std::size_t distance = at - static_cast<std::size_t>(from);
      if (distance > reach) break;
      std::size_t length = 0;
      while (length < longest && data_[static_cast<std::size_t>(from) + length] == data_[at + length]) ++length;
      if (length > best.length) best = {length, distance};
    }
    if (best.length < MinMatch) best = {};
    return best;
  }
  // Makes the bytes from `at` on a candidate for later matches.
  void insert(std::size_t at) {
    if (at + MinMatch > data_.size()) return;
    const std::size_t hash = hashAt(at);
    chain_[at] = head_[hash];
    head_[hash] = static_cast<std::int64_t>(at);
  }

 private:
  static constexpr std::size_t HashSize = 1 << 14;
  std::size_t hashAt(std::size_t i) const {
    return ((std::size_t{data_[i]} << 8) ^ (std::size_t{data_[i + 1]} << 4) ^ data_[i + 2]) & (HashSize - 1);
  }

  std::span<const unsigned char> data_;
  std::vector<std::int64_t> head_;
  std::vector<std::int64_t> chain_;
};

}  // namespace codecs
