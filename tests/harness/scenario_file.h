// Scenario files: one case per small text file under tests/scenarios/
// (format in tests/scenarios/README.md). Each file found there becomes one
// test case of ScenarioFiles/Case.
#pragma once

#include <string>
#include <vector>

namespace scenario {

// Every *.scn below folder, sorted, as paths.
std::vector<std::string> findScenarioFiles(const std::string& folder);

// A test name for a file: its path below folder with every character that
// is not a letter or digit turned into '_' and ".scn" dropped
// ("spine/no_files.scn" gives "spine_no_files").
std::string scenarioName(const std::string& folder, const std::string& file);

struct ScenarioOutcome {
  std::string skipped;                 // the reason, when the file says "skip"
  std::vector<std::string> failures;   // empty: every expectation held
};

// Reads the file, builds its tree, runs it and compares every expectation
// it states. A file that cannot be read or parsed is one failure naming the
// line.
ScenarioOutcome runScenarioFile(const std::string& file);

}  // namespace scenario
