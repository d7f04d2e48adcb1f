// The unsqueezing copy of one catalogue file into a destination directory.
#pragma once

#include <string_view>

#include "catalogue/file_entry.h"
#include "console/errors.h"
#include "fileops/copy_engine.h"

// Q then U on one file: the file its header names, decoded, or the file
// passed on unchanged when it is not squeezed, crunched or CrLZH. A
// crunched or CrLZH file that is damaged or cut short leaves no output. The report the command
// abandons with when the copy cannot go on.
[[nodiscard]] Stop unsqueezeEntry(CopyContext context, FileEntry& entry, std::string_view destination, bool loggedFlag);
