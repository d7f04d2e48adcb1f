// The start of a run (the options, the start point, the first log) and its
// orderly end.
#include "shell/startup.h"

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/record_store.h"
#include "commands/session.h"
#include "console/console.h"
#include "console/options.h"
#include "platform/dos.h"

void startUp(Session& session, std::string_view firstWord) {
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
