// One row of a command's table of scenario cases: a tree, how the program
// is started, the keys typed, the screen it must show (free space masked,
// see screen_text.h) and what the tree must hold afterwards. A command's
// near-alike cases share one TEST_P over such rows, each row named after
// what the user does and sees.
//
//     INSTANTIATE_TEST_SUITE_P(Cases, RenameEntry, ::testing::Values(
//         // A comment that gives the row's reason.
//         screen::Case{"taken_name_is_refused", [](Tree& t) { t.file("A.TXT", "a"); }, {}, "",
//                      "RB.TXT\rX", screen::opening(...) + ..., [](const Tree& t) { ... }}),
//         scenario::CaseName());
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fileops/screen_text.h"
#include "support/scenario.h"

namespace screen {

struct Case {
  const char* what;
  std::function<void(scenario::Tree&)> build;
  std::vector<std::string> args;    // argv[1...]
  std::string cwd;                  // the start folder below C:'s root, "" for the root
  std::string keys;
  std::string shown;                // the whole output, masked
  std::function<void(const scenario::Tree&)> after = [](const scenario::Tree&) {};
};
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Runs the row and checks its exit status, its screen and its tree.
inline void check(const Case& c) {
  scenario::Tree tree;
  c.build(tree);
  scenario::Run run;
  run.args = c.args;
  run.cwd = c.cwd;
  run.keys = c.keys;
  scenario::Result r = scenario::run(tree, run);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(masked(r.output), c.shown) << scenario::visible(r.output);
  c.after(tree);
}

}  // namespace screen
