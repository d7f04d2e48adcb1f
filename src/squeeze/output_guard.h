// What the squeezing and unsqueezing copies share about their output: the
// drive a destination lies on, the report of a disk that filled up, and the
// refusal of an output that is the input file itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalogue/file_entry.h"
#include "console/errors.h"
#include "fileops/copy_engine.h"
#include "platform/dos.h"

// The drive letter of a destination directory as typed: its first
// character when the second is ':', else the logged drive's letter.
char destinationDriveLetter(const Catalogue& catalogue, std::string_view destination);
// Error 3 with the destination drive and its free space in K, for the
// command to abandon with.
Report noSpaceOn(const Catalogue& catalogue, std::string_view destination, bool concurrentDos);
// Error 20 as a warning: the file named path was not written.
void reportNotCopied(std::string_view path);
// True, after reporting error 20 as a warning, when output names the same
// host file as the open input: writing it would destroy the data still to
// be read.
bool refusedAsOwnInput(std::string_view output, dos::Handle input);
// The free-space rule of an output whose size is known before it is
// written: it goes beside the file it replaces when it fits there; when it
// fits only once that file is gone, the file is deleted first (the report
// of error 2 when it cannot be); when it does not fit even then, the report
// of error 3, with nothing changed.
[[nodiscard]] Stop makeRoomFor(const Catalogue& catalogue, std::string_view output, std::string_view destination,
                               std::int64_t size, bool concurrentDos);
// A file that is passed on unchanged: quietly untagged when the destination
// is the logged directory, else copied there under its own name (the copy's
// report when it cannot go on).
[[nodiscard]] Stop passOnUnchanged(CopyContext context, FileEntry& entry, std::string_view destination, std::string_view name,
                                   bool loggedFlag);
