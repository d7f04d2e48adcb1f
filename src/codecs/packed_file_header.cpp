// Reading the header of crunched and CrLZH files.
#include "codecs/packed_file_header.h"

namespace codecs {

namespace {

constexpr unsigned char StampMark = 0x01;
constexpr std::size_t StampBytes = 15;
constexpr int NamePart = 12;
constexpr int ExtensionPart = 3;

// Name characters end at the zero, at a stamp or at a comment; bit 7 is a
// CP/M attribute and no part of the name.
bool endsName(unsigned char raw) { return raw == 0 || raw == StampMark || (raw & 0x7F) == '['; }

int bcd(unsigned char byte) {
  if ((byte >> 4) > 9 || (byte & 0x0F) > 9) return -1;
  return (byte >> 4) * 10 + (byte & 0x0F);
}

// Year, month, day, hour, minute in BCD, FF standing for 00 (a zero byte
// would end the name area); all zero means no date.
PackedDate readDate(const unsigned char* group) {
  int fields[5];
  bool allZero = true;
  for (int i = 0; i < 5; ++i) {
    const unsigned char byte = group[i] == 0xFF ? 0 : group[i];
    allZero = allZero && byte == 0;
    fields[i] = bcd(byte);
    if (fields[i] < 0) return {};
  }
  if (allZero) return {};
  PackedDate date;
  if (fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31 || fields[3] > 23 || fields[4] > 59)
    return date;
  date.present = true;
  // Two-digit years from 78 on are of the 1900s (the epoch of CP/M dates).
  date.year = fields[0] + (fields[0] >= 78 ? 1900 : 2000);
  date.month = fields[1];
  date.day = fields[2];
  date.hour = fields[3];
  date.minute = fields[4];
  return date;
}

// Both formats number their generations alike; a higher revision is a
// newer algorithm, which no guess would decode.
int generationOf(unsigned char significant) {
  if (significant >= 0x10 && significant < 0x20) return 1;
  if (significant == 0x20) return 2;
  return 0;
}

}  // namespace

PackedHeaderFault parsePackedHeader(std::span<const unsigned char> head, PackedHeader& header) {
  header = PackedHeader{};
  if (head.size() < 2 || head[0] != 0x76 || (head[1] != 0xFE && head[1] != 0xFD)) return PackedHeaderFault::NotPacked;
  header.kind = head[1] == 0xFE ? PackedKind::Crunched : PackedKind::CrLzh;

  std::size_t zero = 2;
  const std::size_t areaEnd = head.size() < 2 + PackedHeader::NameArea ? head.size() : 2 + PackedHeader::NameArea;
  while (zero < areaEnd && head[zero] != 0) ++zero;
  if (zero == areaEnd) return PackedHeaderFault::NoNameEnd;
  if (head.size() < zero + 5) return PackedHeaderFault::Truncated;

  std::size_t at = 2;
  auto take = [&](int most) {
    for (int i = 0; i < most && !endsName(head[at]) && (head[at] & 0x7F) != '.'; ++i)
      header.name[header.nameLength++] = static_cast<char>(head[at++] & 0x7F);
  };
  take(NamePart);
  if ((head[at] & 0x7F) == '.') {
    header.name[header.nameLength++] = '.';
    ++at;
    take(ExtensionPart);
  }
  // A padded extension ends in blanks; an empty one leaves the dot alone.
  while (header.nameLength > 0 && header.name[header.nameLength - 1] == ' ') --header.nameLength;
  if (header.nameLength > 0 && header.name[header.nameLength - 1] == '.') --header.nameLength;
  header.name[header.nameLength] = '\0';

  header.extraOffset = at;
  header.extraLength = zero - at;
  if (header.extraLength > StampBytes && head[at] == StampMark) {
    header.created = readDate(&head[at + 1]);
    header.accessed = readDate(&head[at + 6]);
    header.modified = readDate(&head[at + 11]);
  }

  header.referenceRevision = head[zero + 1];
  header.significantRevision = head[zero + 2];
  header.checkType = head[zero + 3];
  header.checksummed = header.checkType == 0;
  header.dataOffset = zero + 5;
  header.generation = generationOf(header.significantRevision);
  if (header.generation == 0) return PackedHeaderFault::UnknownAlgorithm;
  return PackedHeaderFault::None;
}

}  // namespace codecs
