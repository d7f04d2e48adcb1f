// Start-up, the browse loop with its current-entry line, the status
// display and the orderly exit.
#include "shell/browser.h"

#include <cstdio>
#include <cstring>

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "commands/session.h"
#include "commands/system.h"
#include "commands/zoom.h"
#include "console/console.h"
#include "console/date_time.h"
#include "console/errors.h"
#include "console/options.h"
#include "platform/dos.h"
#include "shell/dispatcher.h"

namespace {

constexpr const char* VersionText = "Version 1.020  08/24/87";
constexpr const char* DefaultDrives = "C=/";

std::string firstWord;   // the first drive, directory or mask to log; empty when none was given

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

// The extension text: the separator and the three extension characters,
// with bit 7 set on each mark of an attribute.
std::string extensionText(const FileEntry& entry) {
  std::string text(4, ' ');
  text[0] = static_cast<char>((entry.attributes & dos::AttrArchive) ? '.' : ('.' | 0x80));
  const std::uint8_t bits[3] = {dos::AttrReadOnly, dos::AttrHidden, dos::AttrSystem};
  for (int i = 0; i < 3; ++i) {
    unsigned char ch = static_cast<unsigned char>(entry.ext[static_cast<std::size_t>(i)]);
    if (entry.attributes & bits[i]) ch |= 0x80;
    text[static_cast<std::size_t>(i) + 1] = static_cast<char>(ch);
  }
  return text;
}

std::string timestampText(const FileEntry& entry, bool timestamps) {
  if (!timestamps) return {};
  char text[80];
  std::snprintf(text, sizeof text, " %8lld %c%c%c%c %s ", static_cast<long long>(entry.size),
                (entry.attributes & dos::AttrArchive) ? '.' : 'A', (entry.attributes & dos::AttrReadOnly) ? 'R' : '.',
                (entry.attributes & dos::AttrHidden) ? 'H' : '.', (entry.attributes & dos::AttrSystem) ? 'S' : '.',
                formatDateTime(entry.time, entry.date));
  return text;
}

char tagMark(const FileEntry& entry) { return entry.tagState < 3 ? TagMarks[entry.tagState] : '?'; }

void showCurrentEntry(const Catalogue& catalogue, const FileEntry& entry, bool timestamps) {
  const std::string name(entry.name.data(), 8);
  const std::string ext = extensionText(entry);
  const std::string stamp = timestampText(entry, timestamps);
  if (entry.isDirectory()) {
    consolePrint("\n%4d.  <%-8.8s%s>        %s:%c", catalogue.currentIndex + 1, name.c_str(), ext.c_str(),
                 stamp.c_str(), tagMark(entry));
  } else {
    consolePrint("\n%4d. %c:%-8.8s%s %6lldK %s:%c", catalogue.currentIndex + 1, catalogue.loggedLetter(), name.c_str(),
                 ext.c_str(), static_cast<long long>(sizeInK(entry.size, 2)), stamp.c_str(), tagMark(entry));
  }
}

// The state without entries: only ?, L, S and X do anything.
void noFilesPass(Session& session) {
  consolePrint("\nNo files.");
  switch (readKeyUpper()) {
    case '?':
      showHelp(session);
      break;
    case 'L':
      logPrompt(session);
      break;
    case 'S':
      showFreeSpace(session);
      break;
    case 'X':
      shutDownAndExit(session);
    default:
      break;
  }
}

}  // namespace

void showStatus(const Session& session, bool quiet) {
  const Catalogue& catalogue = session.catalogue;
  if (!quiet) consolePrint("\nVORDEL 3 - %s\n", VersionText);
  Fcb block;
  parseFcb(block, catalogue.logSpec);
  const std::string name(block.name, 8);
  const std::string ext(block.name + 8, 3);
  consolePrint("\nCurrent directory is %s\nDrive %c:%-8.8s.%3.3s   %lldK in %d files. %lldK free.\n",
               catalogue.currentDir.c_str(), catalogue.loggedLetter(), name.c_str(), ext.c_str(),
               static_cast<long long>(catalogue.totalK), catalogue.entryCount,
               static_cast<long long>(driveFreeK(catalogue.loggedDrive, session.options.concurrentDos)));
}

void startUp(Session& session) {
  Catalogue& catalogue = session.catalogue;
  catalogue.zoomState = ZoomState::Off;

  session.options = runOptionsFromEnvironment();
  session.console = Console(session.options.terminalKind);

  session.startDrive = dos::currentDrive();
  catalogue.loggedDrive = session.startDrive;
  const char letter = static_cast<char>('A' + session.startDrive);
  catalogue.logSpec.assign(1, letter);
  catalogue.logSpec += ":*.*";
  session.startDir.assign(1, '\\');
  session.startDir += dos::currentDirectory(0).value_or(std::string());
  catalogue.currentDir.assign(1, letter);
  catalogue.currentDir += ':';
  catalogue.currentDir += session.startDir;

  session.store.openStore(true, session.options.concurrentDos);
  // A first word that is refused leaves the start directory logged.
  const std::string_view first = firstWord.empty() ? std::string_view(catalogue.logSpec) : std::string_view(firstWord);
  if (!logDirectory(catalogue, session.store, first))
    logDirectory(catalogue, session.store, catalogue.logSpec);
}

void browseLoop(Session& session) {
  Catalogue& catalogue = session.catalogue;
  bool resumed = false;
  for (;;) {
    try {
      if (resumed) {
        resumed = false;
        selectLoggedDirectory(catalogue);
      }
      // The top of the catalogues: an archive's members while zoomed, else
      // the logged directory.
      if (session.zoom) {
        if (catalogue.entryCount <= 0) {
          leaveZoom(session);
          continue;
        }
      } else if (catalogue.entryCount <= 0) {
        noFilesPass(session);
        continue;
      } else if (catalogue.currentIndex < 0 || catalogue.currentIndex >= catalogue.entryCount) {
        // A command that failed half-way may have shortened the catalogue.
        catalogue.currentIndex = 0;
      }
      FileEntry entry;
      session.store.getRecord(catalogue.currentIndex, entry);
      if (session.zoom) {
        session.zoom->showMemberLine(entry, session.timestampsOn != 0);
      } else {
        showCurrentEntry(catalogue, entry, session.timestampsOn != 0);
      }
      dispatchKey(session, entry);
    } catch (const LoopPointResume&) {
      // The loop point: an abandoned command comes back here, on the logged
      // drive and directory, still zoomed when it was.
      resumed = true;
    }
  }
}

void shutDown(Session& session) {
  dos::selectDrive(session.startDrive);
  dos::changeDirectory(session.startDir);
  session.store.closeStore(true);
}

void shutDownAndExit(Session& session) {
  // The last line shown is left open for the next key; on a terminal the
  // shell's prompt would join it, so the run ends with a line feed there.
  // Output sent to a file or a pipe stays as it was.
  if (dos::consoleIsDevice()) newLine();
  shutDown(session);
  dos::terminate(0);
}

int runVordel(int argc, char** argv) {
  firstWord = firstWordOf(argc, argv);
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
  startUp(session);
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
