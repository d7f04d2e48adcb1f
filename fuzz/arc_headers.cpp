// The ARC header walk and the listing on any bytes: readMemberList, the
// zoom's own walk (readArcHeader from the archive's start, each header
// followed by a seek over its packed size, for at most 128 members); then
// the member record of each header and the listing table printListing
// prints of them.
//
// Checked against the format: the walk ends, with the members found, the
// fields and data offset of each, and the one message that ends the list
// (13 when the first header does not start with 1Ah, 14 with the method
// when it is above 11 as a signed byte; none at an end header or where the
// file ends); a later header without 1Ah is searched past to the next
// plausible one, and the bytes passed over are counted; PAK's records after
// the end marker give the archive comment;
// member records keep the figures, and their NAME.EXT holds no path or
// wildcard, names neither "." nor ".." and no device; the listing texts have
// their fixed widths, and the listing sends the terminal no control byte
// but its line feeds and the reverse-video sequences around bit-7 bytes,
// whatever the stored names hold.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arc/arc_format.h"
#include "arc/member_list.h"
#include "arc/zoomed_archive.h"
#include "catalogue/paths.h"
#include "console/date_time.h"
#include "fuzz_support.h"
#include "platform/host/paths.h"

namespace {

struct Expected {
  std::vector<ArcHeader> headers;
  std::vector<std::uint64_t> offsets;   // where each header starts
  std::string message;
  std::int64_t skipped = 0;
  int found = 0;
};

// The marker, a method from 1 to 11, a NUL within the name, and a packed
// size that fits in the file.
bool plausibleAt(const std::uint8_t* data, std::size_t size, std::uint64_t at) {
  if (at + ArcHeaderSize > size || data[at] != ArcMarker || data[at + 1] < 1 || data[at + 1] > 11) return false;
  if (std::memchr(data + at + 2, 0, ArcNameField) == nullptr) return false;
  return fuzz::get32(data + at + 2 + ArcPackedSizeAt) <= size - (at + ArcHeaderSize);
}

Expected readByFormat(const std::uint8_t* data, std::size_t size) {
  Expected out;
  std::uint64_t at = 0;
  for (;;) {
    if (at + 2 > size) break;
    if (data[at] != ArcMarker) {
      if (at == 0) {
        out.message = "\a\nFile is not an archive.\n";
        break;
      }
      std::uint64_t next = at + 1;
      while (next + ArcHeaderSize <= size && !plausibleAt(data, size, next)) ++next;
      if (next + ArcHeaderSize > size) {
        out.skipped += static_cast<std::int64_t>(size - at);
        break;
      }
      out.skipped += static_cast<std::int64_t>(next - at);
      at = next;
      continue;
    }
    const auto method = static_cast<std::int8_t>(data[at + 1]);
    if (method > 11) {
      out.message = "\a\nSorry, I don't know how to deal with this version (" + std::to_string(method) + ")\n";
      break;
    }
    if (method == 0 || at + ArcHeaderSize > size) break;
    const std::uint8_t* rest = data + at + 2;
    ArcHeader header{};
    std::memcpy(header.name, rest, ArcNameField);
    header.packedSize = fuzz::get32(rest + ArcPackedSizeAt);
    header.date = fuzz::get16(rest + ArcDateAt);
    header.time = fuzz::get16(rest + ArcTimeAt);
    header.crc = fuzz::get16(rest + ArcCrcAt);
    header.length = fuzz::get32(rest + ArcLengthAt);
    header.method = method;
    if (out.headers.size() < ArcMaxMembers) {
      out.headers.push_back(header);
      out.offsets.push_back(at);
    }
    ++out.found;
    at += ArcHeaderSize + static_cast<std::uint64_t>(header.packedSize);
  }
  return out;
}

void checkRecord(const ArcHeader& header, int member) {
  FileEntry entry{};
  memberRecord(header, member, entry);
  FUZZ_CHECK(entry.size == header.length && entry.packedSize == header.packedSize && entry.crc == header.crc &&
                 entry.date == header.date && entry.time == header.time &&
                 entry.member == static_cast<std::uint32_t>(member) &&
                 entry.method == static_cast<std::uint8_t>(header.method) && entry.attributes == 0 && entry.tagState == 0,
             "memberRecord changed the figures of the header");
  const std::string name = entryName(entry);
  FUZZ_CHECK(name.find_first_of("\\/:*?") == std::string::npos && name != "." && name != "..",
             "a member record is named \"%s\"", name.c_str());
  FUZZ_CHECK(dos::host::deviceOf(name) == dos::host::Device::None, "a member record names the device %s",
             name.c_str());

  // Every text is 8 wide but method 11's, whose name is one longer.
  FUZZ_CHECK(std::strlen(stowageName(header.method)) == (header.method == 11 ? 9u : 8u), "the stowage text of method %d",
             header.method);
  FUZZ_CHECK(std::strlen(formatDateTime(header.time, header.date)) == 17, "the date text of %04X %04X is \"%s\"",
             header.date, header.time, formatDateTime(header.time, header.date));
  savedPercent(header.length, header.packedSize);
}

// The listing as the terminal gets it: the reverse-video sequences cut out,
// what is left is printable text in lines.
void checkListing(const std::string& listing, int count, const MemberList& list) {
  fuzz::checkPrintable(listing, "the listing");
  std::size_t lines = 0;
  for (const char c : listing) lines += c == '\n';
  // Each warning is two lines; the comment adds its own.
  const std::size_t notes = (list.skippedBytes != 0 ? 2 : 0) + (list.found > list.count ? 2 : 0);
  FUZZ_CHECK(lines >= static_cast<std::size_t>(count) + 5 + notes, "the listing of %d members has %zu lines", count,
             lines);
  if (list.comment.empty())
    FUZZ_CHECK(lines == static_cast<std::size_t>(count) + 5 + notes, "the listing of %d members has %zu lines", count,
               lines);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::DriveFile archive("INPUT.ARC");
  archive.write(data, size);
  fuzz::resetTransfer();
  fuzz::takeConsole();

  static MemberList list;
  std::memset(list.headers.data(), 0xA5, sizeof list.headers);
  list.dataOffsets.fill(-1);
  const int count = readMemberList(archive.handle(), list);
  const std::string console = fuzz::takeConsole();
  FUZZ_CHECK(count == list.count && count >= 0 && count <= ArcMaxMembers, "readMemberList answered %d, counted %d",
             count, list.count);

  const Expected expected = readByFormat(data, size);
  FUZZ_CHECK(static_cast<std::size_t>(count) == expected.headers.size(), "%d members read, %zu in the file", count,
             expected.headers.size());
  FUZZ_CHECK(list.skippedBytes == expected.skipped && list.found == expected.found,
             "%lld bytes skipped and %d members found, the file has %lld and %d",
             static_cast<long long>(list.skippedBytes), list.found, static_cast<long long>(expected.skipped),
             expected.found);
  FUZZ_CHECK(console == expected.message, "the member list printed \"%s\", expected \"%s\"", console.c_str(),
             expected.message.c_str());
  for (std::size_t i = 0; i < expected.headers.size(); ++i) {
    const ArcHeader& got = list.headers[i];
    const ArcHeader& want = expected.headers[i];
    FUZZ_CHECK(std::memcmp(got.name, want.name, ArcNameField) == 0 && got.packedSize == want.packedSize &&
                   got.date == want.date && got.time == want.time && got.crc == want.crc && got.length == want.length &&
                   got.method == want.method,
               "member %zu (at %llu) differs from the file's header", i + 1,
               static_cast<unsigned long long>(expected.offsets[i]));
    const std::uint64_t dataOffset = expected.offsets[i] + ArcHeaderSize;
    FUZZ_CHECK(list.dataOffsets[i] == static_cast<std::int64_t>(dataOffset),
               "member %zu has its data at %lld, the file at %llu", i + 1, static_cast<long long>(list.dataOffsets[i]),
               static_cast<unsigned long long>(dataOffset));
    checkRecord(got, static_cast<int>(i));
  }

  printListing(list);
  checkListing(fuzz::takeConsole(), count, list);
  return 0;
}
