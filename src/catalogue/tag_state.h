// Tag states of the entries and the two running totals of tagged sizes.
#pragma once

#include "catalogue/file_entry.h"

class Catalogue;
class RecordStore;

enum TagMode { TagUntag = 0, TagTag = 1, TagDone = 2, TagShowTotals = 3, TagUntagQuietly = 4 };

// Changes the entry's tag state by mode, keeps the catalogue's totals and
// writes the record back to the store cursor. Tag and untag (T, U) print
// the totals.
void tagEntry(Catalogue& catalogue, RecordStore& store, FileEntry& entry, int mode);
