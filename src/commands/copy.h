// C and M: copy the current entry, and the mass copy of the tagged entries
// (which Q runs to squeeze or unsqueeze them).
#pragma once

#include "catalogue/file_entry.h"

enum MassMode { MassCopy = 0, MassSqueeze = 1, MassUnsqueeze = 2 };

struct Session;

void copyCurrent(Session& session, FileEntry& entry);
void massCopy(Session& session, int mode);
