// The unsqueeze decoder and the unsqueezing copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/file_entry.h"
#include "fileops/transfer_buffer.h"
#include "platform/dos.h"
#include "squeeze/sq_format.h"

// The byte source that the next openSqueezed, and the stream it opens, read
// from. openSqueezed takes it and puts readByte back as the default for the
// stream after, so a caller that feeds the decoder from elsewhere (an archive
// member bounded by its packed size) sets it before every openSqueezed.
void setSqueezedInput(ByteSource source);
// The same for a stream that reads readByte but no more than left bytes,
// counting them down in left: an archive member bounded by its packed size,
// read as memberBytes reads it, but without a call per byte.
void setSqueezedCountedInput(std::uint32_t& left);

// 0 ready; 1 not squeezed; 2 node count above 257; 3 count 0 or input ended
// in the name or table. While zoomed only the count and table are read.
int openSqueezed(SqWorkArea& work, SqueezedInfo& info);
unsigned nextUnsqueezedByte();        // a ByteSource
// The block form: the next bytes of nextUnsqueezedByte, up to room of them,
// into out, with the same input read; fewer only when the stream has ended.
std::size_t unsqueezeBlock(unsigned char* out, std::size_t room);
int decodeToFile(dos::Handle out, std::uint16_t checksum);   // 0 ok, 1 checksum differs, 2 write failed

// The final component of a stored name: the text after its last '\', '/'
// or ':'.
std::string_view storedNameTail(const char* storedName);
// The host file name a stored name gives: its final component with its
// bytes cleaned as member names are (cleanedFileName), not cut to 8 + 3; an
// empty name when that is empty, "." or "..", or a device: such a header
// cannot name an output file.
std::string storedFileName(const char* storedName);
