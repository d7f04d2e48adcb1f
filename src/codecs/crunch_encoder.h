// Test packers for crunched (76 FE) and CrLZH (76 FD) files: the header,
// the coded data and the sum, then CP/M record padding. Greedy matches over
// the same tables and tree the decoders keep, so that every path of the
// decoders is reached (for crunched files: the string just defined, the
// full table and its reassignment, resets and null codes on request).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "codecs/packed_file_header.h"

namespace codecs {

struct PackedFileOptions {
  int generation = 2;
  // The name area as stored: the name and any stamp or comment after it.
  std::string_view nameArea = "FILE.TXT";
  std::size_t resetAfterFull = 0;   // crunched, generation 2: a reset after this many codes of a full table
  std::size_t nullEvery = 0;        // crunched, generation 2: a null code before every n-th code
  bool pad = true;                  // 1A bytes up to a whole 128-byte record
};

std::vector<unsigned char> crunchFile(std::span<const unsigned char> data, const PackedFileOptions& options);
std::vector<unsigned char> crlzhFile(std::span<const unsigned char> data, const PackedFileOptions& options);

// What both files share: the header before the data and the end after it.
std::vector<unsigned char> packedFileHead(PackedKind kind, const PackedFileOptions& options);
void finishPackedFile(std::vector<unsigned char>& file, std::span<const unsigned char> data,
                      const PackedFileOptions& options);

}  // namespace codecs
