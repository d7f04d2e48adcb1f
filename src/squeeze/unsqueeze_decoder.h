// The unsqueezing copy and its helpers over the unsqueeze decoder
// (codecs/unsqueeze.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/file_entry.h"
#include "codecs/unsqueeze.h"
#include "platform/dos.h"

// The whole stream of an opened decoder into out through the output
// region: 0 ok, 1 checksum differs, 2 write failed.
int decodeToFile(codecs::SqDecoder& decoder, dos::Handle out, std::uint16_t checksum);

// The final component of a stored name: the text after its last '\', '/'
// or ':'.
std::string_view storedNameTail(const char* storedName);
// The host file name a stored name gives: its final component with its
// bytes cleaned as member names are (cleanedFileName), not cut to 8 + 3; an
// empty name when that is empty, "." or "..", or a device: such a header
// cannot name an output file.
std::string storedFileName(const char* storedName);
