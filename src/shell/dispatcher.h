// The command dispatcher: one key, routed through the table of 26 commands.
#pragma once

#include <string_view>

#include "catalogue/file_entry.h"

class Catalogue;
struct Session;

// Reads one key and runs its command on the current entry; Z while zoomed
// leaves the zoom.
void dispatchKey(Session& session, FileEntry& entry);
void nextEntry(Catalogue& catalogue);
// The J command's arithmetic: the index that an answer of J selects from
// current among count entries (current itself when the target is outside).
int jumpTarget(int current, int count, std::string_view answer);
void showHelp(Session& session);
