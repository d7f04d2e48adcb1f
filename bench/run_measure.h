// The one measuring loop: a row's inputs are made, its contestants set up
// from its description, and each checked once; then one untimed round and
// the timed rounds, the contestants alternating and the first of them
// changing from round to round.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run_inputs.h"
#include "run_rows.h"

namespace bench {

struct Result {
  std::string work;
  double target = 0;
  std::uint64_t bytes = 0;                   // decoded by VORDEL's run, for its MB/s; 0: none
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

// Adds VORDEL's time of an earlier row (`earlier`) to `row` as its peer,
// labelled by that row's work.
void addEarlierRow(Result& row, const Result& earlier);

// Makes the row's inputs and measures it (or, with --callgrind, profiles
// VORDEL's part of it).
Result measureRow(const RowSpec& row, const SharedInputs& shared, RunContext& context);

}  // namespace bench
