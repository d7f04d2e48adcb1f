// StaticLzwDecoder: fixed 12-bit codes over a 4096-slot hashed string table
// (methods 5, 6 and 7).
#pragma once

void initStaticLzw(int method);   // old hash for 5 and 6, new hash for 7
unsigned staticLzwByte();         // a ByteSource over memberBytes
int staticLzwSlotOf(int predecessor, int follower);   // the slot placeRoots used (tests)
