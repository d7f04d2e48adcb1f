// The side-by-side benchmark: VORDEL driven through its keys against the
// tools a user would pick instead, on the same inputs, in one run.
//
//   run_bench --vordel build/vordel [--bench-dir build/bench] [--reps N]
//             [--only WORD] [--out FILE] [--keep] [--verbose]
//             [--scale N] [--callgrind FOLDER]
//
// --only runs the rows whose work contains WORD (any case); --scale N
// divides the text, the big file and the large directory by N; --callgrind
// runs VORDEL's part of each row once under valgrind's callgrind instead of
// timing it, keeps the profile in FOLDER and shows its top entries.
//
// Every input is made here, of fixed seed and size, in a temporary folder
// (under $TMPDIR or /tmp) that is removed at the end. Each row first runs
// every contestant once with its output kept and checks that output (a
// contestant that gives a wrong result is reported and not timed), then
// one untimed round, then the timed rounds, the contestants alternating
// and the first of them changing from round to round. A run is timed from
// fork to the end of wait4, which also reports the child's peak resident
// memory. Below the table come the in-process coder figures of the Google
// Benchmark programs found in the bench folder.
//
// The rows are data (run_rows.cpp); the files beside this one are the
// settings (run_options), the files and programs it uses (run_files), the
// inputs (run_inputs), the child runs (run_child), the contestants and
// their checks (run_contestants, run_checks), the measuring loop
// (run_measure), the profiles (run_profile), the table (run_table) and the
// coder figures (run_coders).
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "run_child.h"
#include "run_coders.h"
#include "run_files.h"
#include "run_inputs.h"
#include "run_measure.h"
#include "run_options.h"
#include "run_rows.h"
#include "run_table.h"

using namespace bench;

namespace {

// The folder every input of the run is made in.
fs::path makeWorkFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vordel-peerbench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) fail("cannot make a folder from " + pattern);
  return pattern;
}

int reportProfiles(const Options& options, const std::vector<Result>& results, const fs::path& workRoot) {
  std::string report = "VORDEL under callgrind" +
                       (options.scale > 1 ? ", sizes divided by " + std::to_string(options.scale) : std::string()) + ":\n";
  for (const Result& r : results) report += "\n" + r.work + "\n    " + (r.note.empty() ? r.notes[0] : r.note) + "\n";
  std::printf("\n%s", report.c_str());
  if (!options.out.empty()) std::ofstream(options.out) << report;
  if (!options.keep) fs::remove_all(workRoot);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Large blocks are mapped and unmapped each time (no growing threshold),
  // so that the runner stays small between its runs.
  ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  ::mallopt(M_TRIM_THRESHOLD, 256 * 1024);
  const Options options = parseArguments(argc, argv);
  catchStopSignals();

  const fs::path workRoot = makeWorkFolder();
  ChildRunner runner(workRoot, options.keep);
  RunContext context{options, runner};

  std::fprintf(stderr, "run_bench: making the inputs in %s\n", workRoot.c_str());
  const SharedInputs shared = makeSharedInputs(context);

  // Each row's inputs are made only when the row is to run.
  std::vector<Result> results;
  std::fprintf(stderr, "run_bench: measuring\n");
  // A row measured against an earlier one runs that one too.
  const std::vector<RowSpec> rows = benchRows(options);
  auto wanted = [&](const RowSpec& row) {
    for (const RowSpec& other : rows)
      if (other.against == row.work && options.selected(other.work)) return true;
    return options.selected(row.work);
  };
  for (const RowSpec& row : rows) {
    if (!wanted(row)) continue;
    results.push_back(measureRow(row, shared, context));
    if (row.against.empty()) continue;
    for (const Result& earlier : results)
      if (earlier.work == row.against) addEarlierRow(results.back(), earlier);
  }
  if (!options.callgrind.empty()) return reportProfiles(options, results, workRoot);
  const std::string coders = options.only.empty() ? coderFigures(options, runner) : std::string();

  std::string report = "VORDEL against its peers: " + machineLine(options) + ".\n\n" + table(results);
  if (!coders.empty()) report += "\nCoder throughput, in-process (Google Benchmark):\n\n" + coders;
  std::printf("\n%s", report.c_str());
  if (options.verbose) std::printf("\nEvery timed run, in seconds:\n%s", samplesListing(results).c_str());
  if (!options.out.empty()) {
    std::ofstream file(options.out);
    file << report << "\nEvery timed run, in seconds:\n" << samplesListing(results);
  }
  if (options.keep) {
    std::fprintf(stderr, "run_bench: the inputs stay in %s\n", workRoot.c_str());
  } else {
    fs::remove_all(workRoot);
  }
  // A missed target is a figure of the table; a wrong or failed VORDEL run
  // is a fault, and fails the run.
  for (const Result& r : results) {
    if (r.note.empty() && !r.notes.empty() && !r.notes[0].empty()) {
      std::fprintf(stderr, "run_bench: VORDEL %s in \"%s\"\n", r.notes[0].c_str(), r.work.c_str());
      return 1;
    }
  }
  return 0;
}
