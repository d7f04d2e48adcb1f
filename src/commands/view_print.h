// V and P: show the current entry a screen at a time, or print it.
#pragma once

#include "catalogue/file_entry.h"

void viewFile(FileEntry& entry, bool print);
