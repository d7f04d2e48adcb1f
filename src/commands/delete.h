// D and E: delete the current entry, erase tagged or untagged files.
#pragma once

#include "catalogue/file_entry.h"

struct Session;

int deleteEntry(Session& session, FileEntry& entry, bool ask, int index);   // 1 when deleted
int emptyDirectory();                                     // 0 when only "." and ".." remain
void eraseFiles(Session& session);
