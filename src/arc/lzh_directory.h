// The LZH archive behind Z: its members read into the MemberList by the
// header walk (lzh_header.h) over the open archive file.
//
// The archive may follow a self-extracting program's stub; its first
// header is then searched for. Directory entries (-lhd-) are not members.
// A member whose data runs past the file's end is kept and told as the
// archive cut short; a damaged header is searched past to the next header
// that parses, and what lay between is told as skipped; a header cut by
// the file's end is told as the archive cut short. Members are checked by
// their CRC-16 where their header carries one (a level 0 header may not).
#pragma once

#include <span>

#include "arc/member_list.h"
#include "platform/dos.h"

// True when bytes start with an LZH header that parses whole: a method id
// at offset 2, a level of 0, 1 or 2 and, at levels 0 and 1, the header's
// sum right; at level 2, which has no sum, a header CRC that is right.
bool isLzhStart(std::span<const unsigned char> bytes);

// True when an LZH header starts within the first LzhStubSearch bytes of
// the file: an archive after a program stub.
bool holdsLzhArchive(dos::Handle file);

// Reads the members (the first 128 kept, all counted); message 13 when the
// file holds no LZH header. Answers the members held.
int readLzhList(dos::Handle archive, MemberList& list);
