// The command dispatcher: one key, routed through the table of 26 commands.
#pragma once

#include "catalogue/file_entry.h"

// Reads one key and runs its command; true only for Z while zoomed.
bool dispatchKey(FileEntry& entry);
void nextEntry();
void showHelp();
