// The copy engine: one catalogue entry (a disk file, or a member while
// zoomed) to a destination path.
#pragma once

#include <string_view>

#include "catalogue/file_entry.h"
#include "catalogue/record_store.h"
#include "console/errors.h"
#include "console/options.h"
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

// What a copy needs of the run: the store, whose copy buffer carries the
// bytes and whose records take a file written into the logged directory,
// the catalogue those records belong to, the options of the system it runs under (the free-space count, the
// dating of the output), and the zoomed archive a member comes from.
class Catalogue;
struct ZoomedArchive;

struct CopyContext {
  RecordStore& store;
  Catalogue& catalogue;
  const RunOptions& options;
  // The archive whose members are the catalogue; none while a directory is.
  ZoomedArchive* archive = nullptr;
};

[[nodiscard]] CopyOutcome copyEntry(CopyContext context, const FileEntry& entry, CopyTarget& target, bool loggedFlag);
// The same for a destination path (typedTarget).
[[nodiscard]] CopyOutcome copyEntry(CopyContext context, const FileEntry& entry, std::string_view destination,
                                    bool loggedFlag);
