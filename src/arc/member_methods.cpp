// The method tables of ARC, ZIP and LZH members.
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

// ZIP, by its method number. The decoders of these fill regions
// themselves.
constexpr std::array<MemberMethod, 9> ZipMethods = {{
    {"   --   ", Decoding::Stored, BlockPath::ByteWise},        // 0 stored
    {" Shrunk ", Decoding::Shrunk, BlockPath::Filled},          // 1
    {"Reduced1", Decoding::Reduced, BlockPath::Filled, 1},      // 2 to 5: factors 1 to 4
    {"Reduced2", Decoding::Reduced, BlockPath::Filled, 2},
    {"Reduced3", Decoding::Reduced, BlockPath::Filled, 3},
    {"Reduced4", Decoding::Reduced, BlockPath::Filled, 4},
    {"Imploded", Decoding::Imploded, BlockPath::Filled},        // 6
    Unknown,                                                    // 7 never written
    {"Deflated", Decoding::Inflated, BlockPath::Filled},        // 8
}};

// LZH, by the number of its method id; the variant of the static ones is
// their codecs::LhMethod (-lh4- to -lh7-).
constexpr std::array<MemberMethod, 8> LzhMethods = {{
    {" -lh0-  ", Decoding::Stored, BlockPath::ByteWise},
    {" -lh1-  ", Decoding::Lh1, BlockPath::Filled},
    Unknown,
    Unknown,
    {" -lh4-  ", Decoding::LhStatic, BlockPath::Filled, 0},
    {" -lh5-  ", Decoding::LhStatic, BlockPath::Filled, 1},
    {" -lh6-  ", Decoding::LhStatic, BlockPath::Filled, 2},
    {" -lh7-  ", Decoding::LhStatic, BlockPath::Filled, 3},
}};

template <std::size_t N>
const MemberMethod& entryOf(const std::array<MemberMethod, N>& table, int method) {
  if (method < 0 || static_cast<std::size_t>(method) >= N) return Unknown;
  return table[static_cast<std::size_t>(method)];
}

}  // namespace

const MemberMethod& memberMethod(int method) {
  if (method < 1 || method > ArcHighestMethod) return Unknown;
  return Methods[static_cast<std::size_t>(method)];
}

const MemberMethod& memberMethod(ArchiveKind kind, int method) {
  switch (kind) {
    case ArchiveKind::Zip:
      return entryOf(ZipMethods, method);
    case ArchiveKind::Lzh:
      return entryOf(LzhMethods, method);
    case ArchiveKind::Arc:
    case ArchiveKind::Library:
      break;
  }
  return memberMethod(method);
}

bool methodKnown(ArchiveKind kind, int method) { return memberMethod(kind, method).decoding != Decoding::None; }

int lzhMethodNumber(std::string_view id) {
  if (id.size() != 5 || id[0] != '-' || id[1] != 'l' || id[2] != 'h' || id[4] != '-') return LzhUnknown;
  if (id[3] == 'd') return LzhDirectory;
  if (id[3] < '0' || id[3] > '7') return LzhUnknown;
  const int number = id[3] - '0';
  return methodKnown(ArchiveKind::Lzh, number) ? number : LzhUnknown;
}
