// The in-process coder figures below the table: every Google Benchmark
// program of the bench folder, run once, its JSON report summed up.
#pragma once

#include <string>

#include "run_child.h"
#include "run_options.h"

namespace bench {

// A Markdown table of the figures, or an empty text without a bench folder.
std::string coderFigures(const Options& options, ChildRunner& runner);

}  // namespace bench
