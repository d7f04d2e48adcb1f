// Start-up, the browse loop with its current-entry line, the status
// display and the orderly exit.
#pragma once

#include <cstdint>
#include <string>

#include "catalogue/file_entry.h"

extern int startDrive;
extern std::string startDir;

int runVordel(int argc, char** argv);   // the program entry
void startUp();
[[noreturn]] void shutDownAndExit();    // shutDown, then exit status 0
void shutDown();
void showStatus(bool quiet);
struct Session;

// The one browse loop, over the top of the catalogues; it ends only with
// the program, or at the restart point.
[[noreturn]] void browseLoop(Session& session);
