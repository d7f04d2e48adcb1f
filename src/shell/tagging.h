// Tag states of the entries and the two running totals of tagged sizes.
#pragma once

#include "catalogue/file_entry.h"

enum TagMode { TagUntag = 0, TagTag = 1, TagDone = 2, TagShowTotals = 3, TagUntagQuietly = 4 };

void tagEntry(FileEntry& entry, int mode);
void tagByMask(const char mask[11], int mode);
void wildcardTag();    // W
void retag();          // A
