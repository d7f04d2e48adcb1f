// The status display: the banner and the logged directory's figures.
#include "shell/status.h"

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "commands/session.h"
#include "console/console.h"

// Prints from what the catalogue already holds, so the size and count are as fresh as its last
// update; only the free space is asked for at each call.
void showStatus(const Session& session, bool quiet) {
  const Catalogue& catalogue = session.catalogue;
  if (!quiet) consolePrint("\nVORDEL 3 - %s\n", VersionText);
  Fcb block;
  parseFcb(block, catalogue.logSpec);
  // The name fills the first 8 characters and the extension the next 3, with no terminator between
  // them, so each is copied by length before %s prints it.
  const std::string name(block.name, 8);
  const std::string ext(block.name + 8, 3);
  consolePrint("\nCurrent directory is %s\nDrive %c:%-8.8s.%3.3s   %lldK in %d files. %lldK free.\n",
               catalogue.currentDir.c_str(), catalogue.loggedLetter(), name.c_str(), ext.c_str(),
               static_cast<long long>(catalogue.totalK), catalogue.entryCount,
               static_cast<long long>(driveFreeK(catalogue.loggedDrive, session.options.concurrentDos)));
}
