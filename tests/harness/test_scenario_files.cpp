// Every scenario file becomes one test case: tests/scenarios/**.scn run the
// program; tests/harness/scenarios/*.scn prove the file format itself with
// stand-in programs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/scenario.h"
#include "harness/scenario_file.h"

namespace {

// This folder goes both to findScenarioFiles and to scenarioName, which takes it off the front of
// each path, so the two calls must be given the same one.
const std::string ProgramScenarios = std::string(VORDEL_TEST_DATA) + "/scenarios";
const std::string FormatScenarios = std::string(VORDEL_TEST_DATA) + "/harness/scenarios";

// GTEST_SKIP returns from this function, so it must stay void, and a skip reason hides any
// failures. ADD_FAILURE does not return, so each failed expectation is reported.
void check(const std::string& file) {
  scenario::ScenarioOutcome outcome = scenario::runScenarioFile(file);
  if (!outcome.skipped.empty()) GTEST_SKIP() << outcome.skipped;
  for (const auto& failure : outcome.failures) ADD_FAILURE() << file << "\n" << failure;
}

class ScenarioFiles : public ::testing::TestWithParam<std::string> {};
TEST_P(ScenarioFiles, Case) { check(GetParam()); }
// GoogleTest stops at registration when two names are equal, so "a-b.scn" and "a_b.scn" in one
// folder cannot both exist: each becomes "a_b".
INSTANTIATE_TEST_SUITE_P(Program, ScenarioFiles, ::testing::ValuesIn(scenario::findScenarioFiles(ProgramScenarios)),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                           return scenario::scenarioName(ProgramScenarios, p.param);
                         });
// Without this, GoogleTest reports a failure when no scenario is found. HarnessFiles has no such
// line, so an empty format folder does fail.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ScenarioFiles);

class HarnessFiles : public ::testing::TestWithParam<std::string> {};
TEST_P(HarnessFiles, Case) { check(GetParam()); }
INSTANTIATE_TEST_SUITE_P(Format, HarnessFiles, ::testing::ValuesIn(scenario::findScenarioFiles(FormatScenarios)),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                           return scenario::scenarioName(FormatScenarios, p.param);
                         });

// A scenario whose expectations are wrong must fail, naming what differs:
// otherwise every passing scenario would prove nothing.
TEST(HarnessFileRunner, WrongExpectationsAreReported) {
  struct Case {
    const char* name;
    const char* body;
    const char* mentions;   // in the single failure
  };
  // Each body breaks one expectation only. "status 137" (128 + SIGKILL) matches the killed run,
  // leaving the timeout as the single failure; in "number" the second <#> has no digits to match
  // and must not accept nothing.
  const Case cases[] = {
      {"output", "[run]\nprogram /bin/sh\narg -c\narg printf 'a<ESC>b'\n[output]\na<ESC>c", "output differs"},
      {"number", "[run]\nprogram /bin/sh\narg -c\narg printf '12K free, K free'\n[output]\n<#>K free, <#>K free",
       "output differs"},
      {"status", "[run]\nprogram /bin/sh\narg -c\narg exit 3\n", "exit status 3, expected 0"},
      {"stderr", "[run]\nprogram /bin/sh\narg -c\narg echo oops >&2\n", "standard error differs"},
      {"tree", "[tree]\nfile A.TXT text=a\n[run]\nprogram /bin/sh\narg -c\narg echo b > A.TXT\n[tree after]\nsame\n",
       "tree after the run differs"},
      {"tree content", "[run]\nprogram /bin/sh\narg -c\narg printf x > NEW.TXT\n[tree after]\nfile NEW.TXT text=y\n",
       "tree after the run differs"},
      {"timeout", "[run]\nprogram /bin/sh\narg -c\narg sleep 5\ntimeout 200\nstatus 137\n", "timed out"},
      {"bad line", "[run]\nprogramme /bin/sh\n", "line 2: unknown [run] line"},
      {"bad entry", "[tree]\nfile A.TXT colour=red\n", "line 2: unknown option"},
  };
  scenario::Tree scratch;
  for (const Case& c : cases) {
    std::string path = scratch.scratch() + "/case.scn";
    // The temporary stream closes at the end of this statement, so the body is on disk before it
    // is read. Each round overwrites the same file.
    std::ofstream(path) << c.body;
    scenario::ScenarioOutcome outcome = scenario::runScenarioFile(path);
    // ASSERT, because the next line reads failures[0], which an empty list does not have.
    ASSERT_EQ(outcome.failures.size(), 1u) << c.name;
    EXPECT_NE(outcome.failures[0].find(c.mentions), std::string::npos) << c.name << ": " << outcome.failures[0];
  }
}

TEST(HarnessFileRunner, NamesAndDiscovery) {
  EXPECT_EQ(scenario::scenarioName("/t/scenarios", "/t/scenarios/spine/no-files.scn"), "spine_no_files");
  std::vector<std::string> files = scenario::findScenarioFiles(FormatScenarios);
  // An empty list counts as sorted, so it has to be ruled out first.
  ASSERT_FALSE(files.empty());
  EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
}

}  // namespace
