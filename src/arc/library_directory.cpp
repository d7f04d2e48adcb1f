// The LBR directory walk, its listing and the member CRC.
#include "arc/library_directory.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "catalogue/stored_names.h"
#include "codecs/crc16_xmodem.h"
#include "console/console.h"
#include "console/date_time.h"

namespace {

constexpr unsigned char Active = 0x00;
constexpr unsigned char Unused = 0xFF;
constexpr std::uint16_t UnknownWord = 0xFFFF;
// CP/M's day 0 is 31 December 1977: day 731 is 1 January 1980, the first
// day a DOS date holds.
constexpr unsigned FirstDosDay = 731;

// The member CRC's table for a byte followed by k zero bytes, for k from 0
// to 7: row 0 is the byte-at-a-time table, each further row that one run
// on by one more zero byte.
constexpr std::array<std::array<std::uint16_t, 256>, 8> makeSlicedXmodem() {
  std::array<std::array<std::uint16_t, 256>, 8> rows{};
  rows[0] = codecs::XmodemTable;
  for (std::size_t k = 1; k < rows.size(); ++k) {
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint16_t before = rows[k - 1][i];
      rows[k][i] = static_cast<std::uint16_t>((before << 8) ^ codecs::XmodemTable[before >> 8]);
    }
  }
  return rows;
}
constexpr std::array<std::array<std::uint16_t, 256>, 8> SlicedXmodem = makeSlicedXmodem();

unsigned word16(const unsigned char* p) { return static_cast<unsigned>(p[0] | (p[1] << 8)); }

long readAt(dos::Handle library, std::int64_t at, unsigned char* bytes, std::size_t count) {
  if (dos::seekFile(library, 0, at) != at) return 0;
  return dos::readFile(library, bytes, count);
}

// A CP/M day number as a DOS date; 0 for none.
std::uint16_t dosDate(unsigned day) {
  if (day < FirstDosDay || day == UnknownWord) return 0;
  unsigned days = day - FirstDosDay;
  unsigned year = 1980;
  for (;;) {
    const unsigned inYear = (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 366 : 365;
    if (days < inYear) break;
    days -= inYear;
    ++year;
  }
  if (year > 2107) return 0;
  static constexpr std::array<unsigned, 12> monthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  unsigned month = 0;
  for (; month < 12; ++month) {
    const unsigned length = monthDays[month] + (month == 1 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0));
    if (days < length) break;
    days -= length;
  }
  return static_cast<std::uint16_t>(((year - 1980) << 9) | ((month + 1) << 5) | (days + 1));
}

// NAME.EXT from the blank-padded fields, bit 7 of every byte cleared.
void storeName(const unsigned char* entry, ArcHeader& header) {
  std::memset(header.name, 0, sizeof header.name);
  std::size_t at = 0;
  auto field = [&](const unsigned char* bytes, std::size_t width) {
    std::size_t used = width;
    while (used > 0 && (bytes[used - 1] & 0x7F) == ' ') --used;
    for (std::size_t i = 0; i < used; ++i) header.name[at++] = static_cast<char>(bytes[i] & 0x7F);
    return used;
  };
  field(entry + 1, 8);
  if ((entry[9] & 0x7F) != ' ' || (entry[10] & 0x7F) != ' ' || (entry[11] & 0x7F) != ' ') {
    header.name[at++] = '.';
    field(entry + 9, 3);
  }
}

MemberForm formAt(dos::Handle library, std::int64_t offset, std::uint32_t length) {
  std::array<unsigned char, 2> magic{};
  if (length < 2 || readAt(library, offset, magic.data(), magic.size()) != 2 || magic[0] != 0x76) return MemberForm::Plain;
  switch (magic[1]) {
    case 0xFF:
      return MemberForm::Squeezed;
    case 0xFE:
      return MemberForm::Crunched;
    case 0xFD:
      return MemberForm::CrLzh;
    default:
      return MemberForm::Plain;
  }
}

const char* formName(MemberForm form) {
  switch (form) {
    case MemberForm::Squeezed:
      return "Squeezed";
    case MemberForm::Crunched:
      return "Crunched";
    case MemberForm::CrLzh:
      return " CrLZH  ";
    case MemberForm::Plain:
      break;
  }
  return "   --   ";
}

}  // namespace

bool isLibraryStart(std::span<const unsigned char> bytes) {
  if (bytes.size() < 16 || bytes[0] != Active) return false;
  for (std::size_t i = 1; i < 12; ++i)
    if (bytes[i] != ' ') return false;
  return bytes[12] == 0 && bytes[13] == 0 && (bytes[14] != 0 || bytes[15] != 0);
}

int readLibraryList(dos::Handle library, MemberList& list) {
  clearMemberList(list, ArchiveKind::Library);
  std::array<unsigned char, LibraryEntrySize> entry{};
  if (readAt(library, 0, entry.data(), 16) != 16 || !isLibraryStart(entry)) return 0;
  // A directory cut short gives the entries that are there; what it and
  // the members lack is told with the listing.
  const std::int64_t fileSize = dos::seekFile(library, 2, 0);
  std::int64_t reach = static_cast<std::int64_t>(word16(entry.data() + 14)) * LibrarySector;
  const std::int64_t entries = reach / LibraryEntrySize;
  for (std::int64_t i = 1; i < entries; ++i) {
    if (readAt(library, i * LibraryEntrySize, entry.data(), entry.size()) != LibraryEntrySize) break;
    if (entry[0] == Unused) break;
    if (entry[0] != Active) continue;   // deleted, or a status no tool gives
    ++list.found;
    // Members past the first 128 still tell whether the file is whole.
    const unsigned sectors = word16(entry.data() + 14);
    const std::int64_t offset = sectors == 0 ? 0 : static_cast<std::int64_t>(word16(entry.data() + 12)) * LibrarySector;
    reach = std::max(reach, offset + static_cast<std::int64_t>(sectors) * LibrarySector);
    if (list.count >= ArcMaxMembers) continue;
    const auto at = static_cast<std::size_t>(list.count++);
    ArcHeader& header = list.headers[at];
    storeName(entry.data(), header);
    const unsigned pad = entry[26] <= 127 ? entry[26] : 0;
    const std::uint32_t bytes = sectors == 0 ? 0 : sectors * LibrarySector - pad;
    header.packedSize = bytes;
    header.length = bytes;
    header.method = 2;   // stored whole
    header.crc = static_cast<std::uint16_t>(word16(entry.data() + 16));
    const unsigned created = word16(entry.data() + 18);
    const unsigned changed = word16(entry.data() + 20);
    const bool useChanged = changed != 0 && changed != UnknownWord;
    header.date = dosDate(useChanged ? changed : created);
    const unsigned time = word16(entry.data() + (useChanged ? 24 : 22));
    header.time = header.date == 0 || time == UnknownWord ? 0 : static_cast<std::uint16_t>(time);
    list.dataOffsets[at] = offset;
    list.forms[at] = formAt(library, list.dataOffsets[at], bytes);
  }
  if (fileSize >= 0 && reach > fileSize) list.missingBytes = reach - fileSize;
  return list.count;
}

void printLibraryListing(const MemberList& list) {
  consolePrint("Name            Length  Form      Date       Time     CRC\n");
  consolePrint("============  ========  ========  =========  ======  ====\n");
  std::int64_t total = 0;
  for (int i = 0; i < list.count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const ArcHeader& header = list.headers[at];
    char crc[8] = "";
    if (header.crc != 0) std::snprintf(crc, sizeof crc, "%04x", static_cast<unsigned>(header.crc));
    char line[128];
    std::snprintf(line, sizeof line, "%-12s  %8ld  %s  %s  %s", nameForScreen(storedName(header)).c_str(),
                  static_cast<long>(header.length), formName(list.forms[at]),
                  header.date == 0 ? "                 " : formatDateTime(header.time, header.date), crc);
    // No CRC and no date leave nothing at the line's end.
    std::string_view text(line);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    consolePrint("%.*s\n", static_cast<int>(text.size()), text.data());
    total += header.length;
  }
  consolePrint("        ====  ========\n");
  consolePrint("Total %6ld  %8ld\n\n", static_cast<long>(list.count), static_cast<long>(total));
  if (list.missingBytes != 0)
    consolePrint("\a\nWarning: Library cut short (%lld bytes missing).\n", static_cast<long long>(list.missingBytes));
  if (list.found > list.count)
    consolePrint("\a\nWarning: Too many members in archive (%d shown of %d).\n", list.count, list.found);
}

std::uint16_t librarySectorsCrc(std::uint16_t crc, std::span<const unsigned char> bytes) {
  const unsigned char* p = bytes.data();
  std::size_t left = bytes.size();
  // Eight bytes a step: each byte's share of the sum is independent of the
  // others', so the eight lookups overlap instead of waiting on each other.
  for (; left >= 8; p += 8, left -= 8) {
    const unsigned first = static_cast<unsigned>(p[0] ^ (crc >> 8));
    const unsigned second = static_cast<unsigned>(p[1] ^ (crc & 0xFF));
    crc = static_cast<std::uint16_t>(SlicedXmodem[7][first] ^ SlicedXmodem[6][second] ^ SlicedXmodem[5][p[2]] ^
                                     SlicedXmodem[4][p[3]] ^ SlicedXmodem[3][p[4]] ^ SlicedXmodem[2][p[5]] ^
                                     SlicedXmodem[1][p[6]] ^ SlicedXmodem[0][p[7]]);
  }
  return codecs::xmodemCrcUpdate(crc, p, left);
}

bool libraryCrcMatches(dos::Handle library, std::int64_t offset, std::uint32_t length, std::uint16_t crc) {
  if (crc == 0) return true;
  std::int64_t left = librarySectorBytes(length);
  std::array<unsigned char, 4096> block{};
  std::uint16_t sum = 0;
  for (std::int64_t at = offset; left > 0;) {
    const long got = readAt(library, at, block.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, block.size())));
    if (got <= 0) return false;
    sum = librarySectorsCrc(sum, std::span(block.data(), static_cast<std::size_t>(got)));
    at += got;
    left -= got;
  }
  return sum == crc;
}
