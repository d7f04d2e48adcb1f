// The method tables of archive members, one per archive kind: the one place
// that looks at a member's method number. Everything else asks them what a
// method means.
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
// Every kind keeps a table of its own with the same entry shape, so the
// reader and the block paths serve its members unchanged: ARC (and the LBR
// library, whose members are stored whole) by the method byte, ZIP by its
// method number, LZH by the number lzhMethodNumber gives its method id.
#pragma once

#include <cstdint>
#include <string_view>

// The archive kinds behind Z.
enum class ArchiveKind : std::uint8_t { Arc, Library, Zip, Lzh };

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
  Shrunk,           // LZW of 9 to 13 bits, widened and partly cleared on command
  Reduced,          // follower sets, then copies up to 4 KB back; factor in variant
  Imploded,         // LZ77 with Shannon-Fano tables; window and tables from the member's flags
  Inflated,         // deflate
  Lh1,              // LZSS with an adaptive Huffman code
  LhStatic,         // LZSS with static Huffman codes per block; window in variant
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
  // What tells one form of a decoding from another: the reduction factor
  // (1 to 4), or the LZH window (codecs::LhMethod).
  std::uint8_t variant = 0;
};

inline constexpr int ArcHighestMethod = 11;

// The ARC table (also the LBR library's).
const MemberMethod& memberMethod(int method);
// The table of the kind.
const MemberMethod& memberMethod(ArchiveKind kind, int method);
// True when the kind's table has a decoding for the method.
bool methodKnown(ArchiveKind kind, int method);

// An LZH method id ("-lh5-") as the number its table is keyed by:
// -lh0- to -lh7- are 0 to 7, -lhd- (a directory, no member) is
// LzhDirectory, any other id LzhUnknown.
inline constexpr int LzhDirectory = 100;
inline constexpr int LzhUnknown = 101;
int lzhMethodNumber(std::string_view id);
