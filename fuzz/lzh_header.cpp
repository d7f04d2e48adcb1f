// The LZH header parser, the walk over an archive and the search past a
// self-extractor's stub, on any bytes taken as the archive's image.
//
// Checked: the walk ends, each header and the data of each member not cut
// short lie inside the image, one after the other; only the last member
// may be cut short, and a walk that stops short of the image's end says
// why; each member's name is the name field or extended header 01 of its
// header, after the directory of extended header 02 (read here straight
// from the bytes), FF made '/', up to a 0 byte; a header read from exactly
// its own bytes is read the same, and from one byte fewer is cut short. A
// start that findLzhStart finds lies within the searched part and holds a
// header that parses.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "arc/lzh_header.h"
#include "codec_support.h"

namespace {

// The path as the format defines it, from the header's bytes alone.
std::string pathByFormat(std::span<const std::uint8_t> h, int level) {
  auto text = [](std::span<const std::uint8_t> bytes, bool cutAtZero) {
    std::string out;
    for (const std::uint8_t c : bytes) {
      if (cutAtZero && c == 0) break;
      out += c == 0xFF ? '/' : static_cast<char>(c);
    }
    return out;
  };
  std::span<const std::uint8_t> name, directory;
  std::size_t at = 0, size = 0;
  if (level == 2) {
    at = 26;
    size = fuzz::get16(h.data() + 24);
  } else {
    name = h.subspan(22, h[21]);
    if (level == 0) return text(name, true);
    at = std::size_t{h[0]} + 2;
    size = fuzz::get16(h.data() + at - 2);
  }
  while (size != 0) {
    const auto contents = h.subspan(at + 1, size - 3);
    if (h[at] == 0x01) name = contents;
    if (h[at] == 0x02) directory = contents;
    at += size;
    size = fuzz::get16(h.data() + at - 2);
  }
  std::string path = text(directory, false);
  if (!path.empty() && path.back() != '/' && !name.empty()) path += '/';
  return path + text(name, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> image(data, size);
  const LzhReadAt readAt = [image](std::uint64_t offset, std::span<unsigned char> into) -> std::size_t {
    if (offset >= image.size()) return 0;
    const std::size_t count = std::min<std::size_t>(into.size(), image.size() - offset);
    std::memcpy(into.data(), image.data() + offset, count);
    return count;
  };

  const std::optional<std::uint64_t> start = findLzhStart(readAt);
  if (start) {
    FUZZ_CHECK(*start < LzhStubSearch && *start + LzhLeastHeader <= size, "a start at %llu of %zu bytes",
               static_cast<unsigned long long>(*start), size);
    LzhHeader found;
    FUZZ_CHECK(parseLzhHeader(image.subspan(*start), found) == LzhFault::None && lzhMethodIdAt(image.subspan(*start)),
               "the start at %llu holds no header", static_cast<unsigned long long>(*start));
  }

  for (const std::uint64_t from : {std::uint64_t{0}, start.value_or(0)}) {
    LzhWalk walk(readAt, from);
    LzhMember member;
    std::uint64_t at = from;
    std::size_t members = 0;
    bool cut = false;
    while (walk.next(member)) {
      FUZZ_CHECK(!cut, "a member after one cut short");
      FUZZ_CHECK(++members <= size / LzhLeastHeader + 1, "%zu members in %zu bytes", members, size);
      FUZZ_CHECK(member.headerOffset == at, "member %zu at %llu, not %llu", members,
                 static_cast<unsigned long long>(member.headerOffset), static_cast<unsigned long long>(at));
      const LzhHeader& h = member.header;
      FUZZ_CHECK(h.dataOffset >= LzhLeastHeader && h.dataOffset <= LzhLongestHeader &&
                     member.dataOffset == at + h.dataOffset && member.dataOffset <= size,
                 "member %zu has its data at %llu of %zu bytes", members,
                 static_cast<unsigned long long>(member.dataOffset), size);
      cut = member.cutShort;
      FUZZ_CHECK(cut == (member.dataOffset + h.packedSize > size), "member %zu cut short %d wrongly", members, cut);
      const auto bytes = image.subspan(static_cast<std::size_t>(at), h.dataOffset);
      const std::string want = pathByFormat(bytes, h.level);
      FUZZ_CHECK(h.path == want, "member %zu is named \"%s\", its header \"%s\"", members, h.path.c_str(),
                 want.c_str());
      LzhHeader again;
      FUZZ_CHECK(parseLzhHeader(bytes, again) == LzhFault::None && again.path == h.path &&
                     again.dataOffset == h.dataOffset && again.packedSize == h.packedSize &&
                     again.headerCrcWrong == h.headerCrcWrong,
                 "member %zu reads otherwise from its own bytes", members);
      FUZZ_CHECK(parseLzhHeader(bytes.first(bytes.size() - 1), again) == LzhFault::Truncated,
                 "member %zu's header less a byte is not cut short", members);
      at = member.dataOffset + h.packedSize;
    }
    const LzhStop stop = walk.stop();
    FUZZ_CHECK(stop != LzhStop::Walking && (stop == LzhStop::CutShort) == cut, "the walk stopped with %d",
               static_cast<int>(stop));
    FUZZ_CHECK(walk.offset() == at, "the walk stopped at %llu, after the members at %llu",
               static_cast<unsigned long long>(walk.offset()), static_cast<unsigned long long>(at));
    FUZZ_CHECK((stop == LzhStop::FileEnd) == (!cut && at >= size), "the walk stopped with %d at %llu of %zu",
               static_cast<int>(stop), static_cast<unsigned long long>(at), size);
    FUZZ_CHECK((stop == LzhStop::Fault) == (walk.fault() != LzhFault::None), "the walk's fault does not match");
    if (stop == LzhStop::EndMarker) FUZZ_CHECK(data[at] == 0, "an end marker that is not 0");
  }
  return 0;
}
