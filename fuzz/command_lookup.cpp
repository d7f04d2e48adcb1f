// The command processor of the shell escape (COMSPEC, the user's shell, the
// .com and .exe forms, PATH) and the printer setting (VORDEL_PRINTER), on
// any settings over the tree of links of fuzz_support.h. Both only look:
// nothing is run and nothing is printed.
//
// Input: lines. The first byte's bits say which of COMSPEC (bit 0) and
// SHELL (bit 1) are set; then the lines are COMSPEC's value, PATH's value,
// SHELL's value, a directory to change to (3Bh) and the printer setting.
//
// Checked: no child process is started; without COMSPEC the answer is the
// user's shell; with it the answer is COMSPEC's name as it stands or with
// .com or .exe, by itself or after a folder of PATH, and it names a file
// that can be run. The printer setting is a command exactly when it starts
// with '|' (or is empty: the default command); the command or the file is
// the rest of the setting, and the command's first word, when it is told,
// is a word that starts the command line and holds no character the shell
// treats specially. An answer found on a
// drive lies inside it as the host follows links.
#include <pthread.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "commands/system.h"
#include "fuzz_support.h"
#include "platform/host/paths.h"
#include "platform/printer_spec.h"

namespace {

using fuzz::below;

// Every fork of the process (the printer and the program runner start
// their children with fork) counts here.
std::atomic<int> forks{0};

void countFork() { forks.fetch_add(1, std::memory_order_relaxed); }

// Runs a look-up and checks that it started no child.
template <typename LookUp>
auto withoutChild(const char* what, LookUp lookUp) {
  const int before = forks.load(std::memory_order_relaxed);
  auto answer = lookUp();
  FUZZ_CHECK(forks.load(std::memory_order_relaxed) == before, "%s started a child process", what);
  return answer;
}

// name, name.com or name.exe.
bool isFormOf(std::string_view answer, std::string_view name) {
  if (answer.substr(0, name.size()) != name) return false;
  const std::string_view suffix = answer.substr(name.size());
  return suffix.empty() || suffix == ".com" || suffix == ".exe";
}

bool isFoundForm(const std::string& answer, const std::string& name, std::string_view path) {
  if (isFormOf(answer, name)) return true;
  if (name.find_first_of("\\/:") != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    std::string folder(path.substr(start, end - start));
    start = end + 1;
    if (folder.empty()) continue;
    if (folder.back() != '/') folder += '/';
    if (answer.size() > folder.size() && answer.compare(0, folder.size(), folder) == 0 &&
        isFormOf(std::string_view(answer).substr(folder.size()), name)) {
      return true;
    }
  }
  return false;
}

void checkCommandProcessor(bool comspecSet, bool shellSet, const std::string& comspec, const std::string& path,
                           const std::string& shell) {
  if (comspecSet) setenv("COMSPEC", comspec.c_str(), 1);
  setenv("PATH", path.c_str(), 1);
  if (shellSet) setenv("SHELL", shell.c_str(), 1);
  const std::string shellPath = comspecSet ? comspec : "command";
  const std::optional<std::string> answer =
      withoutChild("the look-up of the command processor", [&] { return commandProcessor(shellPath); });
  if (!comspecSet || comspec.empty()) {
    const std::string expected = shellSet && !shell.empty() ? shell : "/bin/sh";
    FUZZ_CHECK(answer && *answer == expected, "without COMSPEC the answer is not %s", expected.c_str());
    return;
  }
  if (!answer) return;
  FUZZ_CHECK(isFoundForm(*answer, comspec, path), "COMSPEC \"%s\" answered \"%s\"", comspec.c_str(), answer->c_str());
  FUZZ_CHECK(dos::programExists(*answer), "\"%s\" is no program", answer->c_str());
  if (const std::optional<dos::host::ResolvedPath> found = dos::host::resolvePath(*answer); found && found->exists) {
    const std::string& root = fuzz::linkTree().roots[static_cast<std::size_t>(found->drive - 2)];
    FUZZ_CHECK(below(fuzz::canonical(found->hostPath), root), "\"%s\" lies outside %s", answer->c_str(), root.c_str());
  }
}

constexpr std::string_view ShellSpecials = " \t;&|<>()$`\\\"'=";

void checkPrinterSpec(std::string_view setting) {
  const dos::host::PrinterSpec spec =
      withoutChild("reading the printer setting", [setting] { return dos::host::parsePrinterSpec(setting); });
  const bool command = setting.empty() || setting.front() == '|';
  FUZZ_CHECK((spec.kind == dos::host::PrinterKind::Command) == command, "the printer kind is wrong");
  if (setting.empty()) {
    FUZZ_CHECK(spec.target == "lpr" && spec.program == "lpr", "the default printer is not lpr");
    return;
  }
  FUZZ_CHECK(spec.target == setting.substr(command ? 1 : 0), "the printer target is not the rest of the setting");
  if (!command) {
    FUZZ_CHECK(spec.program.empty(), "a printer file has a program");
    return;
  }
  if (spec.program.empty()) return;
  const std::size_t start = spec.target.find_first_not_of(" \t");
  FUZZ_CHECK(start != std::string_view::npos && spec.target.substr(start, spec.program.size()) == spec.program,
             "the program \"%s\" does not start the command", spec.program.c_str());
  FUZZ_CHECK(spec.program.find_first_of(ShellSpecials) == std::string::npos, "the program \"%s\" holds a shell character",
             spec.program.c_str());
  const std::size_t after = start + spec.program.size();
  FUZZ_CHECK(after == spec.target.size() || ShellSpecials.find(spec.target[after]) != std::string_view::npos,
             "the program \"%s\" is cut short", spec.program.c_str());
}

std::string savedPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  fuzz::linkTree();
  pthread_atfork(countFork, nullptr, nullptr);
  const char* path = getenv("PATH");
  savedPath = path != nullptr ? path : "/usr/bin:/bin";
  unsetenv("COMSPEC");
  unsetenv("SHELL");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  dos::configureDrives(fuzz::linkTree().mapping);
  const bool comspecSet = (data[0] & 1) != 0;
  const bool shellSet = (data[0] & 2) != 0;
  // Values as the environment holds them: each up to its line's end or a
  // NUL. The printer setting stays in the input's own bytes, so that a
  // read past it shows.
  std::vector<std::string_view> lines = fuzz::inputLines(data + 1, size - 1, 5);
  lines.resize(5);
  const auto value = [](std::string_view line) { return std::string(line.substr(0, line.find('\0'))); };
  if (!lines[3].empty()) dos::changeDirectory(value(lines[3]));
  checkCommandProcessor(comspecSet, shellSet, value(lines[0]), value(lines[1]), value(lines[2]));
  unsetenv("COMSPEC");
  unsetenv("SHELL");
  setenv("PATH", savedPath.c_str(), 1);
  checkPrinterSpec(lines[4]);
  return 0;
}
