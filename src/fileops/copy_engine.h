// The copy engine: one catalogue entry (a disk file, or a member while
// zoomed) to a destination path.
#pragma once

#include <string_view>

#include "catalogue/file_entry.h"
#include "console/errors.h"
#include "fileops/copy_target.h"

// Refused: nothing written (a directory, after message 1; a copy onto
// itself; a member decoded short of its length), which the caller reports
// as it sees fit. Stopped: the copy cannot go on (a full disk, a file that
// cannot be opened, created, erased or put in place); stop holds the report
// the command abandons with, its messages naming the destination as
// target.shown does; the output is discarded and a file it was to replace
// stays as it was. Once copied, target.path reaches the new file.
enum class CopyResult { Copied, Refused, Stopped };
struct CopyOutcome {
  CopyResult result;
  Stop stop;
};

[[nodiscard]] CopyOutcome copyEntry(const FileEntry& entry, CopyTarget& target, bool loggedFlag);
// The same for a destination path (typedTarget).
[[nodiscard]] CopyOutcome copyEntry(const FileEntry& entry, std::string_view destination, bool loggedFlag);
