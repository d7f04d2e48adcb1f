// The LBR directory walk and its listing on any bytes: readLibraryList
// from the library's start, then the member record of each member and the
// table printLibraryListing prints of them.
//
// Checked against the format: the walk ends with at most 128 members and
// the count of all active entries; a file whose first 16 bytes are no
// control entry has none; each member's name (bit 7 cleared, the blanks
// after the name and the extension dropped), its length (sectors times 128
// less a pad count of at most 127), CRC, data offset, date (the change day,
// else the creation day, as a calendar date of 1980 to 2107) and form (its
// first two bytes); the bytes the directory and the members lack at the
// file's end. Member records hold no path, wildcard or device; the listing
// sends the terminal no control byte but its line feeds, bells and the
// reverse-video sequences, in one line per member and the fixed lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arc/library_directory.h"
#include "arc/member_list.h"
#include "arc/zoomed_archive.h"
#include "catalogue/paths.h"
#include "fuzz_support.h"
#include "platform/host/paths.h"

namespace {

struct Member {
  std::string name;
  std::uint32_t length = 0;
  std::uint16_t crc = 0;
  std::uint16_t date = 0;
  std::int64_t offset = 0;
  MemberForm form = MemberForm::Plain;
};

struct Expected {
  std::vector<Member> members;   // the first 128
  int found = 0;
  std::int64_t missing = 0;
};

// A CP/M day (day 1 is 1 January 1978) through the calendar of the
// standard library.
std::uint16_t calendarDate(unsigned day) {
  using namespace std::chrono;
  if (day == 0 || day == 0xFFFF) return 0;
  const year_month_day date{sys_days{year{1977} / December / 31} + days{day}};
  const int y = static_cast<int>(date.year());
  if (y < 1980 || y > 2107) return 0;
  return static_cast<std::uint16_t>(((y - 1980) << 9) | (static_cast<unsigned>(date.month()) << 5) |
                                    static_cast<unsigned>(date.day()));
}

std::string fieldText(const std::uint8_t* bytes, std::size_t width) {
  std::string text;
  for (std::size_t i = 0; i < width; ++i) text += static_cast<char>(bytes[i] & 0x7F);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

Expected readByFormat(const std::uint8_t* data, std::size_t size) {
  Expected out;
  if (size < 16 || data[0] != 0) return out;
  for (std::size_t i = 1; i < 12; ++i)
    if (data[i] != ' ') return out;
  if (fuzz::get16(data + 12) != 0 || fuzz::get16(data + 14) == 0) return out;
  const std::size_t directory = std::size_t{fuzz::get16(data + 14)} * 128;
  std::int64_t reach = static_cast<std::int64_t>(directory);
  for (std::size_t at = 32; at + 32 <= std::min(directory, size); at += 32) {
    const std::uint8_t* entry = data + at;
    if (entry[0] == 0xFF) break;
    if (entry[0] != 0) continue;
    ++out.found;
    const unsigned sectors = fuzz::get16(entry + 14);
    const std::int64_t offset = sectors == 0 ? 0 : std::int64_t{fuzz::get16(entry + 12)} * 128;
    reach = std::max(reach, offset + std::int64_t{sectors} * 128);
    if (out.members.size() == ArcMaxMembers) continue;
    Member member;
    std::string name = fieldText(entry + 1, 8);
    const std::string ext = fieldText(entry + 9, 3);
    if (!ext.empty()) name += "." + ext;
    member.name = name.substr(0, name.find('\0'));
    member.length = sectors == 0 ? 0 : sectors * 128 - (entry[26] <= 127 ? entry[26] : 0);
    member.crc = fuzz::get16(entry + 16);
    const unsigned changed = fuzz::get16(entry + 20);
    member.date = calendarDate(changed != 0 && changed != 0xFFFF ? changed : fuzz::get16(entry + 18));
    member.offset = offset;
    if (member.length >= 2 && static_cast<std::uint64_t>(offset) + 2 <= size && data[offset] == 0x76) {
      const std::uint8_t kind = data[offset + 1];
      member.form = kind == 0xFF   ? MemberForm::Squeezed
                    : kind == 0xFE ? MemberForm::Crunched
                    : kind == 0xFD ? MemberForm::CrLzh
                                   : MemberForm::Plain;
    }
    out.members.push_back(member);
  }
  if (reach > static_cast<std::int64_t>(size)) out.missing = reach - static_cast<std::int64_t>(size);
  return out;
}

void checkRecord(const ArcHeader& header, int member) {
  FileEntry entry{};
  memberRecord(header, member, entry);
  FUZZ_CHECK(entry.size == header.length && entry.crc == header.crc && entry.date == header.date &&
                 entry.member == static_cast<std::uint32_t>(member),
             "memberRecord changed the figures of member %d", member + 1);
  const std::string name = entryName(entry);
  FUZZ_CHECK(name.find_first_of("\\/:*?") == std::string::npos && name != "." && name != "..",
             "a member record is named \"%s\"", name.c_str());
  FUZZ_CHECK(dos::host::deviceOf(name) == dos::host::Device::None, "a member record names the device %s",
             name.c_str());
}

// The listing with the reverse-video sequences cut out: printable text,
// bells and line feeds, in the lines its members and warnings make.
void checkListing(const std::string& listing, const MemberList& list) {
  fuzz::checkPrintable(listing, "the listing");
  const auto lines = static_cast<std::size_t>(std::count(listing.begin(), listing.end(), '\n'));
  // Two heading lines, one a member, the rule, the totals and a blank line;
  // each warning is two lines.
  const std::size_t want = static_cast<std::size_t>(list.count) + 5 + (list.missingBytes != 0 ? 2 : 0) +
                           (list.found > list.count ? 2 : 0);
  FUZZ_CHECK(lines == want, "the listing of %d members has %zu lines, not %zu", list.count, lines, want);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::DriveFile library("INPUT.LBR");
  library.write(data, size);
  fuzz::resetTransfer();
  fuzz::takeConsole();

  static MemberList list;
  std::memset(list.headers.data(), 0xA5, sizeof list.headers);
  list.dataOffsets.fill(-1);
  const int count = readLibraryList(library.handle(), list);
  FUZZ_CHECK(fuzz::takeConsole().empty(), "the directory walk printed");
  FUZZ_CHECK(count == list.count && count >= 0 && count <= ArcMaxMembers, "readLibraryList answered %d, counted %d",
             count, list.count);
  FUZZ_CHECK(list.kind == ArchiveKind::Library, "the list is not a library's");

  const Expected expected = readByFormat(data, size);
  FUZZ_CHECK(static_cast<std::size_t>(count) == expected.members.size() && list.found == expected.found,
             "%d members read of %d, the file has %zu of %d", count, list.found, expected.members.size(),
             expected.found);
  FUZZ_CHECK(list.missingBytes == expected.missing, "%lld bytes missing, the file lacks %lld",
             static_cast<long long>(list.missingBytes), static_cast<long long>(expected.missing));
  for (std::size_t i = 0; i < expected.members.size(); ++i) {
    const ArcHeader& got = list.headers[i];
    const Member& want = expected.members[i];
    const std::string name(got.name, strnlen(got.name, sizeof got.name));
    FUZZ_CHECK(name == want.name, "member %zu is named \"%s\", the file \"%s\"", i + 1, name.c_str(),
               want.name.c_str());
    FUZZ_CHECK(got.length == want.length && got.packedSize == want.length && got.crc == want.crc && got.method == 2,
               "member %zu has the figures %u %u %04X %d, the file %u %04X", i + 1, got.length, got.packedSize, got.crc,
               got.method, want.length, want.crc);
    FUZZ_CHECK(got.date == want.date && (got.date != 0 || got.time == 0), "member %zu is dated %04X %04X, the file %04X",
               i + 1, got.date, got.time, want.date);
    FUZZ_CHECK(list.dataOffsets[i] == want.offset && list.forms[i] == want.form,
               "member %zu has its data at %lld (form %d), the file at %lld (form %d)", i + 1,
               static_cast<long long>(list.dataOffsets[i]), static_cast<int>(list.forms[i]),
               static_cast<long long>(want.offset), static_cast<int>(want.form));
    checkRecord(got, static_cast<int>(i));
  }

  printLibraryListing(list);
  checkListing(fuzz::takeConsole(), list);
  return 0;
}
