/*
 * Unpacks a member by reading a node count, a node width and the nodes, then walking that tree bit
 * by bit for each symbol. A symbol is a literal byte, the end, or a copy length followed by a
 * distance. The distance's size depends on how much output exists, so symbols must be decoded
 * strictly in order. Output stops at the end symbol, a fault or the stated length, whichever comes
 * first.
 */
#include "distilled_walk.h"

#include <algorithm>
#include <optional>

#include "codecs/distilled_codes.h"

namespace codectest {

namespace {

using codecs::DistilledDecoder;
using codecs::DistilledFault;

class Bits {
 public:
  explicit Bits(std::span<const unsigned char> bytes) : bytes_(bytes) {}
  std::optional<unsigned> bit() {
    // Running out leaves the position at the end, so later reads fail as well.
    if (at_ >= bytes_.size() * 8) return std::nullopt;
    const unsigned value = (bytes_[at_ / 8] >> (at_ % 8)) & 1;
    ++at_;
    return value;
  }
  // n bits, the first read the lowest.
  std::optional<std::uint32_t> value(int n) {
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i) {
      const auto b = bit();
      if (!b) return std::nullopt;
      value |= *b << i;
    }
    return value;
  }

 private:
  std::span<const unsigned char> bytes_;
  std::size_t at_ = 0;
};

struct Walker {
  DistilledWalk result;
  bool fail(DistilledFault fault) {
    result.fault = fault;
    return false;
  }
};

}  // namespace

DistilledWalk walkDistilled(std::span<const unsigned char> packed, std::uint64_t length) {
  Walker w;
  if (length == 0) return w.result;   // nothing is read for no bytes
  Bits bits(packed);
  const auto count = bits.value(16);
  const auto width = count ? bits.value(8) : std::nullopt;
  // The comma runs fail first, so the result copied out already carries the fault. A missing count
  // also leaves width empty and ends here.
  if (!width) return w.fail(DistilledFault::InputEnded), w.result;
  if (*count < DistilledDecoder::MinNodes || *count > DistilledDecoder::MaxNodes || *width < 1 ||
      *width > DistilledDecoder::MaxNodeWidth)
    return w.fail(DistilledFault::BadTree), w.result;
  const int n = static_cast<int>(*count);
  std::vector<int> nodes;
  for (int i = 0; i < n; ++i) {
    const auto value = bits.value(static_cast<int>(*width));
    if (!value) return w.fail(DistilledFault::InputEnded), w.result;
    nodes.push_back(static_cast<int>(*value));
  }
  // A code is walked up to ten bits whatever the tree, and further only
  // while it is no deeper than the tree's values and one.
  const int deepest = std::max(10, n + 1);
  std::vector<unsigned char>& out = w.result.bytes;
  while (out.size() < length) {
    // The root is the last pair of nodes; the bit read picks one of the two.
    int pair = n - 2;
    int symbol = -1;
    for (int depth = 1; depth <= deepest && symbol < 0; ++depth) {
      const auto b = bits.bit();
      if (!b) return w.fail(DistilledFault::InputEnded), w.result;
      const int value = nodes[static_cast<std::size_t>(pair) + *b];
      // Values from n up are leaves, lower ones the start of another pair. With n = 10, 75 is
      // symbol 65 and 4 leads to nodes 4 and 5, but 9 has no second node and ends as BadNode.
      if (value >= n) symbol = value - n;
      else if (value + 1 >= n) break;
      else pair = value;
    }
    // Also reached when nodes that point back at each other use up the depth limit.
    if (symbol < 0) return w.fail(DistilledFault::BadNode), w.result;
    if (symbol < DistilledDecoder::EndSymbol) {
      out.push_back(static_cast<unsigned char>(symbol));
      continue;
    }
    if (symbol == DistilledDecoder::EndSymbol) break;
    // The top part: the code whose bits have been read so far.
    std::uint32_t read = 0;
    int top = -1;
    for (int got = 0; top < 0;) {
      const auto b = bits.bit();
      if (!b) return w.fail(DistilledFault::InputEnded), w.result;
      read |= *b << got++;
      // Length must match as well as value, since 0 and 00 have the same value.
      for (std::size_t t = 0; t < codecs::DistilledTopCodes.size(); ++t)
        if (codecs::DistilledTopCodes[t].length == got && codecs::DistilledTopCodes[t].value == read) top = static_cast<int>(t);
    }
    int lowBits = 0;
    while (lowBits + 1 < static_cast<int>(codecs::DistilledLowBitsFrom.size()) &&
           out.size() >= codecs::DistilledLowBitsFrom[static_cast<std::size_t>(lowBits) + 1])
      ++lowBits;
    const auto low = bits.value(lowBits);
    if (!low) return w.fail(DistilledFault::InputEnded), w.result;
    // With top 3, two low bits and low 1, the distance is 12 + 1 + 1 = 14; the smallest is 1, the
    // last byte written.
    const std::size_t distance = (static_cast<std::size_t>(top) << lowBits) + *low + 1;
    // The distance is checked anew as the output grows: with 3 bytes out and distance 5, two
    // spaces come first, then out[0]. A copy may overlap itself, and is cut at the stated length.
    for (int i = symbol - DistilledDecoder::LengthBias; i > 0 && out.size() < length; --i)
      out.push_back(distance > out.size() ? ' ' : out[out.size() - distance]);
  }
  return w.result;
}

}  // namespace codectest
