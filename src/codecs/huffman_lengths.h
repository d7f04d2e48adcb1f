// huffmanLengths: code lengths of at most `limit` bits for symbol counts,
// for the encoders that make members for tests and benchmarks.
//
// The usual Huffman merging of the two rarest; when a length passes the
// limit, the counts are halved (a used symbol keeps at least 1) and the
// merging starts again, which ends because equal counts give a balanced
// tree. Symbols of count 0 get length 0; fewer than two used symbols are
// the caller's case (a one-symbol table).
#pragma once

#include <array>
#include <cstdint>

namespace codecs {

template <int MaxSymbols>
void huffmanLengths(const std::uint32_t* counts, int symbols, int limit, std::uint8_t* lengths) {
  std::array<std::uint64_t, 2 * MaxSymbols> weight{};
  std::array<int, 2 * MaxSymbols> parent{};
  std::array<bool, 2 * MaxSymbols> merged{};
  std::array<std::uint32_t, MaxSymbols> scaled{};
  for (int s = 0; s < symbols; ++s) scaled[s] = counts[s];
  for (;;) {
    int nodes = 0;
    std::array<int, MaxSymbols> leafOf{};
    for (int s = 0; s < symbols; ++s) {
      leafOf[s] = -1;
      if (scaled[s] == 0) continue;
      weight[nodes] = scaled[s];
      merged[nodes] = false;
      parent[nodes] = -1;
      leafOf[s] = nodes++;
    }
    const int leaves = nodes;
    for (int joins = 0; joins + 1 < leaves; ++joins) {
      int first = -1;
      int second = -1;
      for (int n = 0; n < nodes; ++n) {
        if (merged[n]) continue;
        if (first < 0 || weight[n] < weight[first]) {
          second = first;
          first = n;
        } else if (second < 0 || weight[n] < weight[second]) {
          second = n;
        }
      }
      merged[first] = merged[second] = true;
      weight[nodes] = weight[first] + weight[second];
      merged[nodes] = false;
      parent[nodes] = -1;
      parent[first] = parent[second] = nodes;
      ++nodes;
    }
    bool fits = true;
    for (int s = 0; s < symbols; ++s) {
      int depth = 0;
      for (int n = leafOf[s]; n >= 0 && parent[n] >= 0; n = parent[n]) ++depth;
      lengths[s] = static_cast<std::uint8_t>(depth);
      if (depth > limit) fits = false;
    }
    if (fits) return;
    for (int s = 0; s < symbols; ++s)
      if (scaled[s] != 0) scaled[s] = (scaled[s] + 1) / 2;
  }
}

}  // namespace codecs
