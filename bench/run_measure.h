// The one measuring loop: a row's inputs are made, its contestants set up
// from its description, and each checked once; then one untimed round and
// the timed rounds, the contestants alternating and the first of them
// changing from round to round.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run_inputs.h"
#include "run_rows.h"

namespace bench {

struct Result {
  std::string work;
  double target = 0;
  std::string note;
  std::vector<std::string> labels;
  std::vector<std::optional<double>> medians;
  std::vector<std::vector<double>> samples;
  std::vector<std::string> notes;            // per contestant: skipped or failed
  double vordelRss = 0;
  double rssFloor = 0;
  std::vector<double> rss;                   // every contestant's peak
  std::vector<std::vector<double>> user, system;
};

double median(std::vector<double> values);

// Makes the row's inputs and measures it (or, with --callgrind, profiles
// VORDEL's part of it).
Result measureRow(const RowSpec& row, const SharedInputs& shared, RunContext& context);

}  // namespace bench
