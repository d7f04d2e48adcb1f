// The ARC method table.
#include "arc/member_methods.h"

#include <array>

namespace {

constexpr MemberMethod Unknown{"Unknown!", Decoding::None, BlockPath::ByteWise};

// Indexed by the method byte. Methods 8 and 9 and the decoders that fill a
// region themselves take block paths: no call per byte.
constexpr std::array<MemberMethod, ArcHighestMethod + 1> Methods = {{
    Unknown,                                                           // 0 ends the archive
    {"   --   ", Decoding::Stored, BlockPath::ByteWise},               // 1 stored, old form
    {"   --   ", Decoding::Stored, BlockPath::ByteWise},               // 2 stored
    {" Packed ", Decoding::Runs, BlockPath::ByteWise},                 // 3 packed
    {"Squeezed", Decoding::Squeezed, BlockPath::Filled},               // 4 squeezed
    {"crunched", Decoding::StaticLzw, BlockPath::ByteWise},            // 5 old hash
    {"crunched", Decoding::StaticLzwRuns, BlockPath::ByteWise},        // 6 old hash, packed
    {"crunched", Decoding::StaticLzwRuns, BlockPath::ByteWise},        // 7 new hash, packed
    {"Crunched", Decoding::DynamicLzwRuns, BlockPath::CrunchedRuns},   // 8 9 to 12 bits
    {"Squashed", Decoding::DynamicLzw, BlockPath::Squashed},           // 9 9 to 13 bits
    {"Crushed ", Decoding::Crushed, BlockPath::Filled},                // 10
    {"Distilled", Decoding::Distilled, BlockPath::Filled},             // 11
}};

}  // namespace

const MemberMethod& memberMethod(int method) {
  if (method < 1 || method > ArcHighestMethod) return Unknown;
  return Methods[static_cast<std::size_t>(method)];
}
