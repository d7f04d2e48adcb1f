// V and P: show the current entry a screen at a time, or print it.
#pragma once

#include "catalogue/file_entry.h"

struct Session;

void viewFile(Session& session, FileEntry& entry, bool print);
