// Start-up, the browse loop with its current-entry line, the status
// display and the orderly exit.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/file_entry.h"

struct Session;

int runVordel(int argc, char** argv);   // the program entry
// Reads the options into the session, takes its start point and logs the
// first word (or the start directory).
void startUp(Session& session);
[[noreturn]] void shutDownAndExit(Session& session);   // shutDown, then exit status 0
// Back on the session's start drive and directory, the store closed.
void shutDown(Session& session);
void showStatus(const Session& session, bool quiet);

// The one browse loop, over the top of the catalogues; it ends only with
// the program, or at the restart point.
[[noreturn]] void browseLoop(Session& session);
