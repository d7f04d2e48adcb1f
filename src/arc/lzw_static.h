// StaticLzwDecoder: fixed 12-bit codes over a 4096-slot hashed string table
// (methods 5, 6 and 7).
#pragma once

#include "fileops/transfer_buffer.h"

// Old hash for 5 and 6, new hash for 7. The packed bytes come from input
// (memberBytes when zoomed).
void initStaticLzw(int method, ByteSource input);
unsigned staticLzwByte();         // a ByteSource
int staticLzwSlotOf(int predecessor, int follower);   // the slot holding the pair, or -1 (tests)
