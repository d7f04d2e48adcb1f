// Running the host tools that installing and packaging use (cmake, cpack,
// dpkg, man, mandoc) from the install tests.
//
//     if (!install_test::findProgram("mandoc")) GTEST_SKIP() << "mandoc is not installed";
//     install_test::Output out = install_test::runCommand({"mandoc", "-T", "lint", page});
//     EXPECT_EQ(out.status, 0) << out.text;
//
// The command is given as its words and run without a shell, so no path
// needs quoting. Standard input is /dev/null; standard output and standard
// error come back together in Output::text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/child_runner.h"
#include "support/temp_folder.h"

namespace install_test {

struct Output {
  int status = -1;      // exit status, or 128 + signal number
  std::string text;     // standard output and standard error, interleaved
};

// The full path of an executable found along PATH.
using support::findProgram;

// Runs the command (words[0] looked up along PATH) and waits for it; a
// command that cannot be started answers status 127 with the reason.
Output runCommand(const std::vector<std::string>& words);

// The folder that holds the program under test: the build folder, since
// the build puts vordel at its top.
std::string buildFolder();

// A temporary folder, removed with everything in it at the end of scope.
class TempFolder : public support::TempFolder {
 public:
  TempFolder() : support::TempFolder("install") {}
};

std::string readFile(const std::string& path);   // empty when missing
using support::isExecutableFile;

}  // namespace install_test
