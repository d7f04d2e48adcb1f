// The unsqueeze decoder and the unsqueezing copy.
#pragma once

#include <cstdint>
#include <string_view>

#include "catalogue/file_entry.h"
#include "platform/dos.h"
#include "squeeze/sq_format.h"

// 0 ready; 1 not squeezed; 2 node count above 257; 3 count 0 or input ended
// in the name or table. While zoomed only the count and table are read.
int openSqueezed(SqWorkArea& work, SqueezedInfo& info);
unsigned nextUnsqueezedByte();        // a ByteSource
int decodeToFile(dos::Handle out, std::uint16_t checksum);   // 0 ok, 1 checksum differs, 2 write failed

// Q then U on one catalogue file.
void unsqueezeEntry(FileEntry& entry, std::string_view destination, bool loggedFlag);
