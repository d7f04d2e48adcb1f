// R, "." and Y: rename, make directory, set attributes.
#pragma once

#include "catalogue/file_entry.h"

struct Session;

void renameEntry(Session& session, FileEntry& entry);
void makeDirectory(Session& session);
void setAttributes(Session& session);
