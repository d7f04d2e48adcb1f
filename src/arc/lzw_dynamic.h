// DynamicLzwDecoder: codes of 9 to 12 (method 8) or 13 (method 9) bits with
// a clear code.
#pragma once

#include <cstddef>

#include "fileops/transfer_buffer.h"

// The packed bytes come from input (memberBytes when zoomed).
void initDynamicLzw(int method, ByteSource input);
// Every string handed out is followed by at least this many readable bytes.
inline constexpr std::size_t LzwStringSlack = 16;

// The next decoded string, or false at the end. The bytes stay valid until
// the next call.
bool dynamicLzwString(const unsigned char*& bytes, std::size_t& length);
// The block form: whole strings decoded straight into out, as many bytes as
// room holds (a string that does not fit goes on at the next call). Less
// than room only at the end of the member.
std::size_t dynamicLzwFill(unsigned char* out, std::size_t room);
// The same into area + offset, where area [0, offset) holds the last
// offset bytes handed out by this member's blocks, untouched: strings met
// again are then copied from there. An area begun afresh starts at 0.
std::size_t dynamicLzwFillAt(unsigned char* area, std::size_t offset, std::size_t room);
unsigned dynamicLzwByte();        // the byte-wise form, a ByteSource
// A member is read through one of the three forms only.
