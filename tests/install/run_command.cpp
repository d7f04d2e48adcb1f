/*
 * Resolves a command's first word along PATH, hands all its words with the current environment to
 * the support child runner, and supplies the build folder and file contents that the install tests
 * check against.
 */
#include "install/run_command.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace install_test {

Output runCommand(const std::vector<std::string>& words) {
  Output out;
  if (words.empty()) return out;
  const std::optional<std::string> program = findProgram(words[0]);
  if (!program) {
    out.status = 127;
    out.text = words[0] + ": " + std::strerror(ENOENT);
    return out;
  }
  support::Launch launch;
  launch.program = *program;
  launch.args = words;
  launch.env = support::currentEnvironment();
  const support::Output ran = support::runToEnd(launch, std::nullopt, support::Errors::Merged);
  out.status = ran.status;
  out.text = ran.output;
  return out;
}

std::string buildFolder() {
  const std::string binary = VORDEL_BINARY;
  const std::size_t slash = binary.rfind('/');
  // A binary at /b/vordel gives /b, and a path without a slash gives the current folder.
  return slash == std::string::npos ? std::string(".") : binary.substr(0, slash);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace install_test
