// The listing of a ZIP or LZH archive: the archive table's layout, with
// the whole stored path of each member made safe for the screen and its
// CRC in as many digits as its check has (8 for a CRC-32). Under the
// totals, the warnings of the walk and the archive's comment.
#pragma once

#include "arc/member_list.h"

void printStoredListing(const MemberList& list);
