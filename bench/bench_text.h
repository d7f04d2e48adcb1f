// The text the in-process benchmarks code: words of a fixed seed, with DOS
// line ends, cut to the size asked for.
#pragma once

#include <cstddef>
#include <random>
#include <string>

inline std::string benchText(std::size_t bytes) {
  static const char* const words[] = {"the ",  "archive ", "member ", "keeps ", "its ",     "name ", "and ",
                                      "date; ", "every ",  "code ",   "is ",    "rebuilt ", "for ",  "each\r\n",
                                      "copy ",  "of ",     "bytes ",  "in ",    "VORDEL. ", "A ",    "run "};
  constexpr std::size_t WordCount = sizeof words / sizeof words[0];
  std::mt19937 random(1);
  std::string out;
  out.reserve(bytes + 16);
  while (out.size() < bytes) out += words[random() % WordCount];
  out.resize(bytes);
  return out;
}
