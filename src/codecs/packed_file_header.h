// The header of a crunched (76 FE) or CrLZH (76 FD) file: the original
// name, an optional stamp or comment, then four bytes of revisions and
// check type before the packed data.
//
// parsePackedHeader is pure: it reads the first bytes of a file (128 are
// always enough) and answers what they say, or why they are no header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace codecs {

enum class PackedKind { Crunched, CrLzh };

enum class PackedHeaderFault {
  None,
  NotPacked,         // not 76 FE or 76 FD
  NoNameEnd,         // no zero byte within the name area
  Truncated,         // the four bytes after the name area are missing
  UnknownAlgorithm,  // a significant revision of a generation not known
};

// One date of a binary stamp, as the file gives it.
struct PackedDate {
  bool present = false;
  int year = 0;   // four digits
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
};

struct PackedHeader {
  static constexpr std::size_t NameArea = 80;   // bytes after 76 Fx that may hold the zero
  static constexpr std::size_t LongestName = 16;

  PackedKind kind = PackedKind::Crunched;
  // NAME.EXT without bit 7 and without the blanks of a padded extension;
  // what follows it in the name area (a stamp, a comment) is not part of it.
  std::array<char, LongestName + 1> name{};
  std::size_t nameLength = 0;
  // The bytes after the name up to the zero: stamp, comment or both.
  std::size_t extraOffset = 0;
  std::size_t extraLength = 0;
  // The binary stamp's dates, when there is one.
  PackedDate created, accessed, modified;
  std::uint8_t referenceRevision = 0;
  std::uint8_t significantRevision = 0;
  std::uint8_t checkType = 0;
  int generation = 0;          // 1 or 2
  bool checksummed = false;    // check type 0: the 16-bit sum follows the data
  std::size_t dataOffset = 0;  // where the packed data starts

  std::string_view nameView() const { return {name.data(), nameLength}; }
};

PackedHeaderFault parsePackedHeader(std::span<const unsigned char> head, PackedHeader& header);

}  // namespace codecs
