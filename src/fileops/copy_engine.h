// The copy engine: one catalogue entry (a disk file, or a member while
// zoomed) to a destination path.
#pragma once

#include <string_view>

#include "catalogue/file_entry.h"

// 0 copied; 1 not copied (a directory, or a copy onto itself). Other
// failures abandon the command.
int copyEntry(const FileEntry& entry, std::string_view destination, bool loggedFlag);
