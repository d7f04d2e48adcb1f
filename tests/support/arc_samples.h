// The member contents every archive of the ARC tests holds, and temporary
// folders for the archives made at test time.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/temp_folder.h"

namespace arctest {

struct Sample {
  std::string name;      // 8.3, upper case
  std::string content;
};

// Empty, 1 byte, text, binary, long runs, 0x90-heavy, and more than 64 KB.
const std::vector<Sample>& standardSamples();

// A temporary host folder, removed with its contents.
class TempFolder : public support::TempFolder {
 public:
  TempFolder() : support::TempFolder("arc") {}
};

// Writes the samples into folder and runs `arc` there with the command
// letters given ("a", "aq", "as"), making archive name from the samples
// named. Answers false when arc is not installed.
bool makeWithArc(const TempFolder& folder, const std::string& archive, const std::string& command,
                 const std::vector<Sample>& samples);

// Shell quoting of one word.
std::string quoted(const std::string& text);

}  // namespace arctest
