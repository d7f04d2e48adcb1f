// The symbols and the node table of the SQ code, as the squeeze encoder and
// the unsqueeze decoder share them (the file layout around them is in
// squeeze/sq_format.h).
//
// The symbols are the bytes of the run-coded stream (0x90 is the repeat
// marker) and EndSymbol, whose code ends the stream; the format holds no
// length. A node table entry is a left and a right word, signed: a value
// of 0 or more is another entry (entry 0 is the root), a negative one
// -(s + 1) is the leaf of symbol s.
#pragma once

#include <cstdint>

namespace codecs {

inline constexpr std::uint16_t SqMagic = 0xFF76;
inline constexpr int RepeatMarker = 0x90;
inline constexpr int EndSymbol = 256;
inline constexpr int SymbolCount = 257;
inline constexpr int MaxNodes = 257;     // node table entries a reader accepts
inline constexpr int MaxCodeLength = 16;
inline constexpr int SqNameArea = 256;   // 255 characters and a NUL

}  // namespace codecs
