// The squeeze encoder: run-length stage, counting, the Huffman code of at
// most 16 bits, the header and the packed bit stream.
#pragma once

#include <cstdint>

#include "catalogue/file_entry.h"
#include "platform/dos.h"

#include <string_view>

int nextRunSymbol();                  // 0..255, or -1 at the end of the source
std::int32_t analyseSource();         // predicted squeezed size in bytes
void resetRunEncoder();               // state Start, checksum 0
std::uint16_t runChecksum();
void writeSqHeader(std::string_view name);
int nextPackedByte();                 // 0..255, or -1 when the stream is complete
void resetPacker();                   // no code bits pending, current symbol 0
int encodeBody(dos::Handle out, std::string_view name);   // 0, or 2 when a write failed
