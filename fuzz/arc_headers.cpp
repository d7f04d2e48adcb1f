// The ARC header reader and the member list on any bytes: readArcHeader
// from the archive's start, each header followed by a seek over its packed
// size, for at most 128 members, as the zoom reads them; then the member
// record and the listing texts of each header.
//
// Checked against the format: the members found, the fields of each, and
// the one message that ends the list (13 when a header does not start with
// 1Ah, 14 with the method when it is above 9 as a signed byte; none at an
// end header or where the file ends); member records keep the figures, and
// their NAME.EXT holds no path or wildcard, names neither "." nor ".." and
// no device; the listing texts have their fixed widths.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arc/arc_format.h"
#include "arc/zoom.h"
#include "catalogue/paths.h"
#include "fuzz_support.h"
#include "platform/host_paths.h"
#include "shell/browser.h"

namespace {

struct Expected {
  std::vector<ArcHeader> headers;
  std::vector<std::uint64_t> offsets;   // where each header starts
  std::string message;
};

Expected readByFormat(const std::uint8_t* data, std::size_t size) {
  Expected out;
  std::uint64_t at = 0;
  while (out.headers.size() < ArcMaxMembers) {
    if (at + 2 > size) break;
    if (data[at] != ArcMarker) {
      out.message = "\a\nFile is not an archive.\n";
      break;
    }
    const auto method = static_cast<std::int8_t>(data[at + 1]);
    if (method > ArcHighestMethod) {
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
    out.headers.push_back(header);
    out.offsets.push_back(at);
    at += ArcHeaderSize + static_cast<std::uint64_t>(header.packedSize);
  }
  return out;
}

void checkRecord(const ArcHeader& header, std::uint32_t dataOffset) {
  FileEntry entry{};
  memberRecord(header, dataOffset, entry);
  FUZZ_CHECK(entry.size == header.length && entry.packedSize == header.packedSize && entry.crc == header.crc &&
                 entry.date == header.date && entry.time == header.time && entry.dataOffset == dataOffset &&
                 entry.method == static_cast<std::uint8_t>(header.method) && entry.attributes == 0 && entry.tagState == 0,
             "memberRecord changed the figures of the header");
  const std::string name = entryName(entry);
  FUZZ_CHECK(name.find_first_of("\\/:*?") == std::string::npos && name != "." && name != "..",
             "a member record is named \"%s\"", name.c_str());
  FUZZ_CHECK(dos::host::deviceOf(name) == dos::host::Device::None, "a member record names the device %s",
             name.c_str());

  FUZZ_CHECK(std::strlen(stowageName(header.method)) == 8, "the stowage text of method %d", header.method);
  FUZZ_CHECK(std::strlen(formatDateTime(header.time, header.date)) == 17, "the date text of %04X %04X is \"%s\"",
             header.date, header.time, formatDateTime(header.time, header.date));
  savedPercent(header.length, header.packedSize);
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

  std::vector<ArcHeader> read;
  ArcHeader header;
  std::memset(&header, 0xA5, sizeof header);
  while (read.size() < ArcMaxMembers && readArcHeader(archive.handle(), header) == 1) {
    read.push_back(header);
    dos::seekFile(archive.handle(), 1, header.packedSize);
  }
  const std::string console = fuzz::takeConsole();

  const Expected expected = readByFormat(data, size);
  FUZZ_CHECK(read.size() == expected.headers.size(), "%zu members read, %zu in the file", read.size(),
             expected.headers.size());
  FUZZ_CHECK(console == expected.message, "the member list printed \"%s\", expected \"%s\"", console.c_str(),
             expected.message.c_str());
  for (std::size_t i = 0; i < read.size(); ++i) {
    const ArcHeader& got = read[i];
    const ArcHeader& want = expected.headers[i];
    FUZZ_CHECK(std::memcmp(got.name, want.name, ArcNameField) == 0 && got.packedSize == want.packedSize &&
                   got.date == want.date && got.time == want.time && got.crc == want.crc && got.length == want.length &&
                   got.method == want.method,
               "member %zu (at %llu) differs from the file's header", i + 1,
               static_cast<unsigned long long>(expected.offsets[i]));
    checkRecord(got, static_cast<std::uint32_t>(expected.offsets[i] + ArcHeaderSize));
  }
  return 0;
}
