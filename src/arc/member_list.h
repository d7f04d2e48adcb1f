// The member list of an archive: its headers read from the start, where each
// member's data lies, and the listing table the zoom prints of them.
#pragma once

#include <array>
#include <cstdint>

#include "arc/arc_format.h"
#include "platform/dos.h"

struct MemberList {
  std::array<ArcHeader, ArcMaxMembers> headers;
  // Where each member's data starts in the archive file. The format's fields
  // are 32-bit, but their sum is not: a member of an archive larger than
  // 4 GiB lies past what 32 bits reach.
  std::array<std::int64_t, ArcMaxMembers> dataOffsets{};
  int count = 0;
};

// Reads one header from the archive's position: 1 read, 0 the end of the
// list (an end header, the file's end, or message 13 or 14 shown).
int readArcHeader(dos::Handle archive, ArcHeader& header);

// Reads the headers from the archive's current position (its start), each
// followed by a seek over its packed data, for at most 128 members; ends at
// the end header, where the file ends, or at a header the reader refuses
// (message 13 or 14). Answers the member count.
int readMemberList(dos::Handle archive, MemberList& list);

// The listing table: the column header and its rule, one line per member
// (its stored name shown with nameForScreen), the rule of the totals and the
// totals line.
void printListing(const MemberList& list);
