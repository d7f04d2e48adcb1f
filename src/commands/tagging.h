// T, U, W and A: tag and untag the current entry, tag by mask, retag.
#pragma once

#include "catalogue/tag_state.h"

struct Session;

void tagByMask(Session& session, const char mask[11], int mode);
void wildcardTag(Session& session);    // W
void retag(Session& session);          // A
