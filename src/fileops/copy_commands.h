// C, M and Q: copy the current entry, mass copy, squeeze or unsqueeze.
#pragma once

#include "catalogue/file_entry.h"

enum MassMode { MassCopy = 0, MassSqueeze = 1, MassUnsqueeze = 2 };

void copyCurrent(FileEntry& entry);
void massCopy(int mode);
void squeezeChoice();
