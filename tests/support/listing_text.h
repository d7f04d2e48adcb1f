// The zoom's listing cut out of a run's output: from the archive's
// "Directory for" line to the end of the totals, their blank line included.
#pragma once

#include <string>

#include "support/scenario.h"

inline std::string listingOf(const std::string& output) {
  const std::size_t start = output.find("\nDirectory for ");
  if (start == std::string::npos) return "(no listing) " + scenario::visible(output);
  const std::size_t total = output.find("\nTotal ", start);
  if (total == std::string::npos) return output.substr(start);
  const std::size_t end = output.find("\n\n", total + 1);
  return output.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
}
