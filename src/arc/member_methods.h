// The method table of ARC members: the one place that looks at a member's
// method byte. Everything else asks it what a method means.
//
// Protocol:
//   - the listing takes its stowage text from memberMethod(method);
//   - MemberReader::open takes the entry's decoding: which decoders it
//     chains over the packed bytes (the run-length stage on top where the
//     method has one);
//   - extractMember takes the entry's block path: how the decoded bytes
//     reach the output region (byte by byte, in blocks filled by the
//     reader, or through the LZW history area);
//   - a method byte the table has no entry for (0, negative, or above the
//     highest) gives the "Unknown!" entry: no decoding, no bytes.
// A second archive kind keeps a table of its own with the same entry shape,
// so the reader and the block paths serve its members unchanged.
#pragma once

#include <cstdint>

enum class Decoding : std::uint8_t {
  None,             // no bytes
  Stored,           // the packed bytes as they are
  Runs,             // the 0x90 run expansion alone
  Squeezed,         // Huffman codes (the table at the data's start), runs inside
  StaticLzw,        // 12-bit LZW
  StaticLzwRuns,    // 12-bit LZW, then the run expansion
  DynamicLzwRuns,   // LZW of 9 to 12 bits, then the run expansion
  DynamicLzw,       // LZW of 9 to 13 bits
  Crushed,          // LZW of 1 to 13 bits with aged entries, runs inside
  Distilled,        // LZ77 with a stored Huffman tree
};

enum class BlockPath : std::uint8_t {
  ByteWise,         // MemberReader::next, a byte at a time
  Filled,           // MemberReader::fill, a region at a time
  Squashed,         // LZW strings through the history area, copied out
  CrunchedRuns,     // LZW strings through the history area, runs expanded out
};

struct MemberMethod {
  const char* stowage;   // the 8-character text of the listing
  Decoding decoding;
  BlockPath block;
};

inline constexpr int ArcHighestMethod = 11;

const MemberMethod& memberMethod(int method);
