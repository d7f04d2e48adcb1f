// The SQ squeezed-file format: header, node table, bit stream, trailer.
//
//   offset  size      field
//   0       2         magic 0xFF76 (bytes 76 FF)
//   2       2         checksum: sum of the unsqueezed bytes, modulo 65,536
//   4       n + 1     name, NUL-terminated (NAME.EXT, n at most 12 here)
//   5 + n   2         node count: merged nodes in the table (1..256 here)
//   7 + n   4 x count node table: left word, right word, signed; a value of
//                     0 or more is another entry (entry 0 is the root), a
//                     negative one -(s + 1) is the leaf of symbol s
//   then              the bit stream, least significant bit first
//   then    8         the date trailer (optional for readers)
//
// All words are little-endian. The symbols are the bytes of the run-coded
// stream (0x90 is the repeat marker) and EndSymbol, whose code ends the
// stream; the format holds no length.
#pragma once

#include <cstdint>

#include "codecs/sq_symbols.h"

// The codec's facts under the names the squeeze commands use.
using codecs::EndSymbol;
using codecs::MaxCodeLength;
using codecs::MaxNodes;
using codecs::RepeatMarker;
using codecs::SqMagic;
using codecs::SymbolCount;

inline constexpr std::uint16_t SqTrailerMarker = 0xFF77;
inline constexpr int SqTrailerSize = 8;  // marker, date, time, check word
