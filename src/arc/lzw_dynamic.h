// DynamicLzwDecoder: codes of 9 to 12 (method 8) or 13 (method 9) bits with
// a clear code.
#pragma once

#include <cstddef>

void initDynamicLzw(int method);
// The next decoded string, or false at the end.
bool dynamicLzwString(const unsigned char*& bytes, std::size_t& length);
unsigned dynamicLzwByte();        // the byte-wise form, a ByteSource
