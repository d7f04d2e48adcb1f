// The program: --help and --version, the drives, and the session's run,
// which the restart point begins again after a new directory is logged.
#include "shell/program.h"

#include <string>

#include "commands/session.h"
#include "console/console.h"
#include "console/errors.h"
#include "platform/dos.h"
#include "shell/browser.h"
#include "shell/startup.h"
#include "shell/status.h"

namespace {

constexpr const char* DefaultDrives = "C=/";

void printUsage() {
  consolePrint(
      "Usage: vordel [drive:][directory][mask]\n"
      "\n"
      "Shows the files of a directory one entry at a time; one key runs a command.\n"
      "The first word, when given, is the drive, directory or mask to log, such as\n"
      "C:, \\SUB, *.TXT, C:\\SUB\\*.C or .. for the parent directory.\n"
      "\n"
      "Settings (environment):\n"
      "  VORDEL_DRIVES   drive letters over host folders, such as \"C=/;D=/srv\" (default \"C=/\")\n"
      "  VORDEL_PRINTER  the printer: a file to append to, or \"|command\" (default \"|lpr\")\n"
      "  VORDEL_EMS      1 keeps the catalogue in expanded memory\n"
      "\n"
      "Press ? inside the program for the list of commands.\n"
      "  --help     show this text\n"
      "  --version  show the version\n");
}

void printVersion() { consolePrint("VORDEL 3 - %s (%s)\n", VersionText, VORDEL_VERSION_TEXT); }

// The first word of the command tail: the arguments joined by blanks, split
// at blanks and tabs.
std::string firstWordOf(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  std::size_t start = tail.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  std::size_t end = tail.find_first_of(" \t", start);
  return tail.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void endOfInput(void* session) { shutDownAndExit(*static_cast<Session*>(session)); }

}  // namespace

int runVordel(int argc, char** argv) {
  const std::string firstWord = firstWordOf(argc, argv);
  if (firstWord == "--help") {
    printUsage();
    return 0;
  }
  if (firstWord == "--version") {
    printVersion();
    return 0;
  }
  dos::configureDrives(dos::getEnvironment("VORDEL_DRIVES").value_or(DefaultDrives));

  Session session;
  dos::setEndOfInputHandler(endOfInput, &session);
  startUp(session, firstWord);
  for (;;) {
    try {
      showStatus(session, false);
      session.catalogue.currentIndex = 0;
      browseLoop(session);
    } catch (const RestartPointResume&) {
      // A new directory was logged: banner, status and entry 1 again.
    } catch (const LoopPointResume&) {
      // An abandon outside the loop (none is expected) shows the status again.
    }
  }
}
