// Z: zoom into an archive (its listing and the zoom loop), or log a directory.
#pragma once

#include <string_view>

#include "catalogue/file_entry.h"

// The loop's key: reads one key and runs its command on the current entry;
// true when the key leaves the zoom. The shell hands its dispatcher in.
using KeyDispatch = bool (*)(FileEntry& entry);

void zoomCommand(FileEntry& entry, KeyDispatch dispatch);
void zoomArchive(std::string_view fileName, KeyDispatch dispatch);
