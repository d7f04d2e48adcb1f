// The runner's settings: the fixed limits, and the options of its command
// line with the sizes they give.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

constexpr std::uint64_t MiB = 1024 * 1024;
constexpr double RssLimitMiB = 16.0;
constexpr unsigned RunTimeoutSeconds = 600;
constexpr int ProfileLines = 12;       // functions and system calls shown per profile

struct Options {
  std::string vordel;
  std::string benchDir;
  std::string only;
  std::string out;
  std::string callgrind;   // profile each VORDEL row once into this folder instead of timing
  // The speed of this kind of machine changes from run to run (the same
  // decoding takes 1.6 times as long at random): eleven runs give a median
  // that such runs move less.
  int reps = 11;
  int scale = 1;           // the text, the big file and the large directory divided by this
  bool keep = false;
  bool verbose = false;

  std::uint64_t textBytes() const { return 24 * MiB / static_cast<std::uint64_t>(scale); }
  std::uint64_t copyBytes() const { return 512 * MiB / static_cast<std::uint64_t>(scale); }
  int manyFiles() const { return 100000 / scale; }
  // The copy row needs its source and one copy, and the other rows about
  // 200 MB more.
  std::uint64_t copyRowDisk() const { return 3 * copyBytes() / 2 + 256 * MiB; }
  // --only: whether the row of this work is to run.
  bool selected(const std::string& work) const;
};

// Reads the command line; a wrong one ends the runner with its usage.
Options parseArguments(int argc, char** argv);

}  // namespace bench
