// The squeezing copy of one catalogue file into a destination directory.
#pragma once

#include <string_view>

#include "catalogue/file_entry.h"
#include "console/errors.h"
#include "fileops/copy_engine.h"

// Q then S on one file: the squeezed copy, or the file passed on unchanged
// when it is squeezed already or would not get smaller. The report the
// command abandons with when the copy cannot go on.
[[nodiscard]] Stop squeezeFile(CopyContext context, FileEntry& entry, std::string_view destination, bool loggedFlag);
