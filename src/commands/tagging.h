// T, U, W and A: tag and untag the current entry, tag by mask, retag.
#pragma once

#include "catalogue/tag_state.h"

void tagByMask(const char mask[11], int mode);
void wildcardTag();    // W
void retag();          // A
