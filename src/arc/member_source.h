// The byte sources of archive members, by method, and member extraction.
//
// Protocol:
//   - selectMember (zoom.h) positions the archive, makes it the input handle
//     of the TransferBuffer and sets memberSize and memberLength;
//   - openMemberSource picks the method's ByteSource and resets its stages;
//   - the caller reads the ByteSource until it answers above 255.
// extractMember does all of this but the first step itself, and takes
// methods 4, 8 and 9 through the block path (whole strings and runs, no call
// per byte).
#pragma once

#include <cstddef>
#include <cstdint>

#include "arc/zoomed_archive.h"
#include "catalogue/file_entry.h"
#include "fileops/transfer_buffer.h"
#include "platform/dos.h"
#include "squeeze/sq_format.h"

void openMemberSource(int method, ByteSource& source, SqWorkArea& work, SqueezedInfo& info);
// The member's packed bytes: readByte, counted down in memberSize.
unsigned memberBytes();
// The same, inline for the decoders' inner loops: the common path of
// readByte without its call.
inline unsigned nextMemberByte() {
  if (memberSize == 0) return EndMark;
  --memberSize;
  if (transfer.inputPosition < transfer.inputCount) return transfer.data[transfer.inputPosition++];
  return readByte();
}
// The block form of a squeezed member's source: its next bytes, up to room
// of them, into out; fewer only at the end of the member.
std::size_t squeezedMemberFill(unsigned char* out, std::size_t room);
// Expands 0x90 run codes over the input that setRunLengthInput chose.
unsigned runLengthStage();
void setRunLengthInput(ByteSource input);   // also resets the stage to normal mode
// 0 done (a CRC mismatch is reported here), 1 when the output stopped short
// of the member's length, 2 when a write failed. Error 7 (a damaged string)
// abandons through LoopPointResume with the output partly written; the
// caller owns the output and discards it.
int extractMember(dos::Handle out, const FileEntry& entry);
// The CRC-16 of the bytes the last extraction wrote.
std::uint16_t extractedCrc();
