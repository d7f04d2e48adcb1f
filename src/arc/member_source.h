// The byte sources of archive members, by method, and member extraction.
//
// Protocol: selectMember (zoom.h) positions the archive and sets
// memberSize; openMemberSource picks and resets the method's stages; the
// caller then reads the ByteSource until it answers above 255.
#pragma once

#include <cstdint>

#include "catalogue/file_entry.h"
#include "fileops/transfer_buffer.h"
#include "squeeze/sq_format.h"

void openMemberSource(int method, ByteSource& source, SqWorkArea& work, SqueezedInfo& info);
unsigned memberBytes();
unsigned runLengthStage();
// 0 done (a CRC mismatch is reported here), 2 when a write failed.
int extractMember(dos::Handle out, const FileEntry& entry);
