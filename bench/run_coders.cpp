/*
 * Runs the executable files named bench_* of the bench folder and turns their JSON reports into
 * rows of a Markdown table. coderFigures collects and sorts the programs, has the runner start
 * them one after another in the scratch folder, and reads each report back after its run. The
 * report is scanned as plain lines, not as a JSON tree: a name line opens a new figure, and the
 * lines after it fill that figure until the next name. This holds only while the name comes ahead
 * of the fields that belong to it.
 */
#include "run_coders.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "run_table.h"

namespace bench {

namespace {

// The few fields of a Google Benchmark JSON report that the summary shows,
// read line by line (the report puts one field on a line).
struct CoderFigure {
  std::string name;
  double realTime = 0;
  std::string unit;
  double bytesPerSecond = 0;
  std::string error;
  std::vector<std::string> counters;
};

// Takes what follows the first colon, so names with colons of their own stay whole: "name":
// "BM_x:8", gives BM_x:8. Escapes inside a quoted value stay as they are written.
std::string jsonValue(const std::string& line) {
  std::size_t colon = line.find(':');
  std::string value = line.substr(colon + 1);
  while (!value.empty() && (value.back() == ',' || value.back() == ' ')) value.pop_back();
  while (!value.empty() && value.front() == ' ') value.erase(0, 1);
  if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

std::string jsonKey(const std::string& line) {
  const std::size_t first = line.find('"');
  const std::size_t second = line.find('"', first + 1);
  if (first == std::string::npos || second == std::string::npos) return {};
  return line.substr(first + 1, second - first - 1);
}

std::vector<CoderFigure> readBenchmarkJson(const fs::path& path) {
  std::vector<CoderFigure> figures;
  std::ifstream in(path);
  bool inBenchmarks = false;
  static const std::vector<std::string> standard = {"name", "family_index", "per_family_instance_index", "run_name",
                                                    "run_type", "repetitions", "repetition_index", "threads",
                                                    "iterations", "real_time", "cpu_time", "time_unit",
                                                    "bytes_per_second", "error_occurred", "error_message",
                                                    "aggregate_name", "aggregate_unit", "label"};
  for (std::string line; std::getline(in, line);) {
    const std::string key = jsonKey(line);
    if (key == "benchmarks") inBenchmarks = true;
    // The lines ahead of the benchmarks array describe the run as a whole and must not be taken
    // for figures.
    if (!inBenchmarks || key.empty()) continue;
    const std::string value = jsonValue(line);
    if (key == "name") {
      figures.push_back({});
      figures.back().name = value;
      continue;
    }
    // The line that opens the array has a key but no figure yet, and back() needs one.
    if (figures.empty()) continue;
    CoderFigure& figure = figures.back();
    if (key == "real_time") {
      figure.realTime = std::atof(value.c_str());
    } else if (key == "time_unit") {
      figure.unit = value;
    } else if (key == "bytes_per_second") {
      figure.bytesPerSecond = std::atof(value.c_str());
    } else if (key == "error_message") {
      figure.error = value;
    } else if (std::find(standard.begin(), standard.end(), key) == standard.end()) {
      // A key outside the standard list is taken for a counter of the program's own; a value that
      // is not a number reads as 0.
      figure.counters.push_back(key + " " + fixed(std::atof(value.c_str()), 1));
    }
  }
  return figures;
}

}  // namespace

std::string coderFigures(const Options& options, ChildRunner& runner) {
  if (options.benchDir.empty()) return {};
  std::vector<fs::path> programs;
  std::error_code error;
  // With the error code a folder that cannot be opened gives no entries instead of an exception,
  // and the table then has its heading alone.
  for (const auto& entry : fs::directory_iterator(options.benchDir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("bench_", 0) == 0 && entry.is_regular_file() && ::access(entry.path().c_str(), X_OK) == 0)
      programs.push_back(entry.path());
  }
  // Directory order is unspecified; sorting keeps the rows in one order from run to run.
  std::sort(programs.begin(), programs.end());
  std::string out = "| Benchmark | Time per run | Throughput | Notes |\n|---|---|---|---|\n";
  for (const fs::path& program : programs) {
    std::fprintf(stderr, "  %s ...\n", program.filename().c_str());
    const fs::path json = runner.scratch() / (program.filename().string() + ".json");
    Command command;
    // The program path is made absolute because the child starts in the scratch folder, where a
    // relative one would no longer lead to it.
    command.argv = {fs::absolute(program).string(), "--benchmark_out=" + json.string(), "--benchmark_out_format=json"};
    command.cwd = runner.scratch();
    const Sample sample = runner.run(command);
    const std::vector<CoderFigure> figures = readBenchmarkJson(json);
    if (figures.empty()) {
      out += "| " + program.filename().string() + " | — | — | did not run: " + describeFailure(sample) + " |\n";
      continue;
    }
    for (const CoderFigure& figure : figures) {
      std::string notes = figure.error;
      for (const std::string& counter : figure.counters) notes += (notes.empty() ? "" : ", ") + counter;
      // An error replaces the time with a dash and stands first in the notes. Throughput is in
      // decimal megabytes: 250,000,000 bytes per second count as 250 MB/s.
      out += "| " + figure.name + " | " + (figure.error.empty() ? fixed(figure.realTime, 1) + " " + figure.unit : "—") +
             " | " + (figure.bytesPerSecond > 0 ? fixed(figure.bytesPerSecond / 1e6, 1) + " MB/s" : "—") + " | " +
             notes + " |\n";
    }
  }
  return out;
}

}  // namespace bench
