// The unsqueezing copy and its helpers over the unsqueeze decoder
// (codecs/unsqueeze.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "catalogue/file_entry.h"
#include "codecs/unsqueeze.h"
#include "platform/dos.h"

// The whole stream of an opened decoder into out through the output
// region: 0 ok, 1 checksum differs, 2 write failed.
int decodeToFile(codecs::SqDecoder& decoder, dos::Handle out, std::uint16_t checksum);

// The final component of a stored name (the text after its last '\', '/'
// or ':'), or an empty view when that component is empty, "." or "..": such
// a header cannot name an output file.
std::string_view storedFileName(const char* storedName);

// Q then U on one catalogue file.
void unsqueezeEntry(FileEntry& entry, std::string_view destination, bool loggedFlag);
