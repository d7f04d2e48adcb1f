// Q then S: the squeeze encoder (codecs/sq_encoder.h) over a catalogue file.
#pragma once

#include <string_view>

#include "catalogue/file_entry.h"

// Q then S on one catalogue file.
void squeezeFile(FileEntry& entry, std::string_view destination, bool loggedFlag);
