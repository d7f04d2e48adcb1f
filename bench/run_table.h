// The report: the table of the rows, the line that names the machine, and
// the listing of every timed run.
#pragma once

#include <string>
#include <vector>

#include "run_measure.h"
#include "run_options.h"

namespace bench {

std::string fixed(double value, int digits);
std::string machineLine(const Options& options);
std::string table(const std::vector<Result>& results);
std::string samplesListing(const std::vector<Result>& results);

}  // namespace bench
