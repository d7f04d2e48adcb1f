// D and E: delete the current entry, erase tagged or untagged files.
#pragma once

#include "catalogue/file_entry.h"

int deleteEntry(FileEntry& entry, bool ask, int index);   // 1 when deleted
int emptyDirectory();                                     // 0 when only "." and ".." remain
void eraseFiles();
