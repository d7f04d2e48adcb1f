// R, "." and Y: rename, make directory, set attributes.
#pragma once

#include "catalogue/file_entry.h"

void renameEntry(FileEntry& entry);
void makeDirectory();
void setAttributes();
