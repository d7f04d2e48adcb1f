// The checks the ZIP and LZH walk targets share once a walk has filled the
// member list: every member's record, the listing, and the first members
// read through their decoders.
#pragma once

#include "arc/member_list.h"
#include "platform/dos.h"

namespace fuzz {

// Member records hold the member's figures and no path, wildcard, control
// byte or device; the listing sends the terminal no control byte but its
// line feeds, bells and the reverse-video sequences; a member read through
// its decoder (unless refused) never gives more than its stated length.
void checkStoredMembers(const MemberList& list, dos::Handle archive);

}  // namespace fuzz
