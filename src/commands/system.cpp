// L, S and !: log a new drive or mask, free space, escape to the shell.
#include "commands/system.h"

#include <cctype>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "commands/session.h"
#include "console/console.h"
#include "console/errors.h"
#include "console/options.h"
#include "platform/dos.h"

namespace {

// The forms tried for a program name without an extension: the two kinds
// of program file, then the name as it stands, which is how programs are
// named on this system.
constexpr std::string_view BareNameSuffixes[] = {".com", ".exe", ""};

// The first form of name found at one place: name itself when it holds an
// extension, else name with each suffix in turn.
std::optional<std::string> findForms(const std::string& name) {
  if (baseName(name).find('.') != std::string::npos) {
    if (dos::programExists(name)) {
      return name;
    }
    return std::nullopt;
  }
  for (const std::string_view suffix : BareNameSuffixes) {
    std::string candidate = name;
    candidate += suffix;
    if (dos::programExists(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

// Looks the command processor up: by the name alone (the current directory,
// or the directory the name gives), then, for a name without a directory,
// in each directory of PATH in order.
std::optional<std::string> findCommandProcessor(const std::string& name) {
  if (auto found = findForms(name)) {
    return found;
  }
  if (firstOf(PathSeparators, name) != -1) {
    return std::nullopt;   // a name with a directory is not looked for elsewhere
  }
  const std::string path = dos::getEnvironment("PATH").value_or("");
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    // An empty element of PATH stands for the current directory, which has
    // been looked at already.
    if (end > start) {
      std::string candidate = path.substr(start, end - start);
      if (candidate.back() != '/') {
        candidate += '/';
      }
      candidate += name;
      if (auto found = findForms(candidate)) {
        return found;
      }
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> commandProcessor(const std::string& shellPath) {
  const std::optional<std::string> comspec = dos::getEnvironment("COMSPEC");
  if (!comspec || comspec->empty()) {
    return dos::userShell();
  }
  return findCommandProcessor(shellPath);
}

void logPrompt(Session& session) {
  consolePrint("  New drive/mask? ");
  std::string answer;
  if (promptLine(answer)) {
    return;
  }
  if (!logDirectory(session.catalogue, session.store, answer)) return;   // refused: the logged directory stays
  resumeRestartPoint();
}

void showFreeSpace(const Session& session) {
  consolePrint("  Which drive? ");
  std::string answer;
  if (promptLine(answer)) {
    return;
  }
  const int letter = std::toupper(static_cast<unsigned char>(answer[0]));
  if (letter < 'A' || letter > 'Z') {
    return;
  }
  const int drive = letter - 'A';
  if (!dos::driveExists(drive)) {
    warn(Message::InvalidDrive);
    return;
  }
  const std::int64_t free = driveFreeK(drive, session.options.concurrentDos);
  consolePrint("\n%lldK remaining on drive %c:\n", static_cast<long long>(free), letter);
}

void shellEscape(Session& session) {
  if (session.options.concurrentDos) {
    return;
  }
  consolePrint("\nType EXIT to return to vord.\n");
  const int drive = dos::currentDrive();
  const std::string directory = "\\" + dos::currentDirectory(0).value_or("");

  // The catalogue and an open archive stay; only the copy buffer is given
  // back for the time the shell runs.
  session.store.closeStore(false);
  const std::optional<std::string> program = commandProcessor(session.options.shellPath);
  if (!program || dos::runProgram(*program) == -1) {
    warn(Message::NotEnoughMemory);
  }
  session.store.openStore(false, session.options.concurrentDos);

  dos::selectDrive(drive);
  dos::changeDirectory(directory);
}
