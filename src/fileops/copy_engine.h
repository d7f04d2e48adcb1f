// The copy engine: one catalogue entry (a disk file, or a member while
// zoomed) to a destination path.
#pragma once

#include <string_view>

#include "catalogue/file_entry.h"
#include "fileops/copy_target.h"

// 0 copied; 1 not copied (a directory, or a copy onto itself). Other
// failures abandon the command; their messages name the destination as
// target.shown does. Once copied, target.path reaches the new file.
int copyEntry(const FileEntry& entry, CopyTarget& target, bool loggedFlag);
// The same for a destination path (typedTarget).
int copyEntry(const FileEntry& entry, std::string_view destination, bool loggedFlag);
