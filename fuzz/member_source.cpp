// Each method's byte source through openMemberSource, as the viewer reads a
// member: any method byte, any header figures, any packed data (input
// layout: fuzz::MemberInput).
//
// Checked: the source never reads past the member's packed size; it
// delivers no more than the method can encode from that many bytes (so a
// source that never ends shows); stored members give their bytes as they
// are, an unknown method nothing, a squeezed member no more than its
// length; only the LZW methods abandon (error 7), and the only messages
// are error 7 and, for method 8, error 21 for a width byte other than 12.
#include <algorithm>
#include <string>

#include "arc/member_source.h"
#include "arc/zoomed_archive.h"
#include "catalogue/catalogue.h"
#include "console/errors.h"
#include "fuzz_support.h"

namespace {

// Decoding stops here; the bound is checked only where it is smaller.
constexpr std::uint64_t DrainCap = 4u << 20;

// The most bytes a method can deliver from packed bytes: a run code gives
// up to 255 bytes for two; a 12-bit static code a string of up to 4096
// bytes; a dynamic code of 9 bits or more one of up to 8192.
std::uint64_t outputBound(int method, std::uint64_t packed, std::uint32_t length) {
  const std::uint64_t staticLzw = (packed * 8 / 12 + 1) * 4096;
  const std::uint64_t dynamicLzw = (packed * 8 / 9 + 1) * 8192;
  switch (method) {
    case 1: case 2: return packed;
    case 3: return 128 * packed;
    case 4: return std::min<std::uint64_t>(length, 1016 * (packed + 1) + 255);
    case 5: return staticLzw;
    case 6: case 7: return 128 * staticLzw;
    case 8: return 128 * dynamicLzw;
    case 9: return dynamicLzw;
    default: return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemberInput input;
  if (!fuzz::parseMemberInput(data, size, input)) return 0;
  static fuzz::DriveFile archive("MEMBER.ARC");
  archive.write(input.packed, input.packedSize);
  fuzz::resetTransfer();
  fuzz::takeConsole();
  zoomState = 1;
  archiveHandle = archive.handle();
  const FileEntry entry = fuzz::memberEntry(input);
  selectMember(entry);
  transfer.inputCount = 2048;   // the viewer's input region

  std::string bytes;
  bool abandoned = false;
  const std::uint64_t bound = outputBound(input.method, input.packedSize, input.length);
  const std::uint64_t cap = std::min(DrainCap, bound + 1);
  try {
    ByteSource source = nullptr;
    static SqWorkArea work;
    SqueezedInfo info;
    fuzz::settleUnsqueezer();
    openMemberSource(input.method, source, work, info);
    FUZZ_CHECK(source != nullptr, "no byte source for method %d", input.method);
    for (unsigned byte = source(); byte <= 255 && bytes.size() < cap; byte = source()) {
      bytes.push_back(static_cast<char>(byte));
      FUZZ_CHECK(memberSize <= input.packedSize, "memberSize went from %zu to %u", input.packedSize, memberSize);
    }
  } catch (const LoopPointResume&) {
    abandoned = true;
  }
  const std::string console = fuzz::takeConsole();

  FUZZ_CHECK(memberSize <= input.packedSize, "memberSize went from %zu to %u", input.packedSize, memberSize);
  FUZZ_CHECK(bytes.size() <= bound, "method %d delivered more than %llu bytes from %zu", input.method,
             static_cast<unsigned long long>(bound), input.packedSize);
  if (input.method == 1 || input.method == 2) {
    FUZZ_CHECK(bytes == std::string(reinterpret_cast<const char*>(input.packed), input.packedSize),
               "a stored member came out changed");
  }

  const bool lzw = input.method >= 5 && input.method <= 9;
  FUZZ_CHECK(!abandoned || lzw, "method %d abandoned", input.method);
  std::string expected;
  if (input.method == 8 && (input.packedSize == 0 || input.packed[0] != 12)) {
    const int width = input.packedSize == 0 ? -1 : input.packed[0];
    expected = "\a\nFile packed with " + std::to_string(width) + " bits, I can only handle 12\n";
    FUZZ_CHECK(bytes.empty(), "a member with the width byte %d delivered %zu bytes", width, bytes.size());
  }
  if (abandoned) expected += "\a\nSorry - not enough memory\n";
  FUZZ_CHECK(console == expected, "method %d printed \"%s\", expected \"%s\"", input.method, console.c_str(),
             expected.c_str());
  return 0;
}
