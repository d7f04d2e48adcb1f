// Each ARC method's decoders as the viewer reads a member, built from the
// codecs alone over the packed bytes in memory: any method byte, any header
// figures, any packed data (input layout: fuzz::MemberInput), whole and
// through the unpleasant input.
//
// Checked: the decoders deliver no more than the method can encode from
// the packed bytes (so a source that never ends shows); stored members
// give their bytes as they are, an unknown method nothing, a squeezed
// member no more than its length; only the LZW methods end at a damaged
// string, and only method 8 with a width fault, exactly when its first
// byte is not 12; the unpleasant input gives the same.
#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "codec_support.h"
#include "codecs/lzw_dynamic.h"
#include "codecs/lzw_static.h"
#include "codecs/run_length.h"
#include "codecs/unsqueeze.h"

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

namespace {

// The decoders of one method over the packed bytes, as the archive code
// stacks them: the run-length stage above the LZW of methods 6, 7 and 8.
struct Member {
  Member(const fuzz::MemberInput& member, testsupport::Feed feed)
      : method(member.method),
        packed(std::string_view(reinterpret_cast<const char*>(member.packed), member.packedSize), feed,
               static_cast<unsigned>(member.packedSize)),
        left(member.length) {
    codecs::ByteInput& in = packed.input();
    switch (method) {
      case 3: runs.reset(in); break;
      case 4: if (squeezed->openMember(in) != codecs::SqOpenFault::None) left = 0; break;
      case 5: staticLzw->reset(method, in); break;
      case 6: case 7: staticLzw->reset(method, in); runs.reset(decoded); break;
      case 8: dynamicLzw->reset(method, in); runs.reset(decoded); break;
      case 9: dynamicLzw->reset(method, in); break;
      default: break;
    }
  }
  unsigned next() {
    switch (method) {
      case 1: case 2: return packed.input().get();
      case 3: case 6: case 7: case 8: return runs.get();
      case 4: {
        if (left == 0) return codecs::EndOfInput;
        const unsigned byte = squeezed->get();
        if (byte > 255) left = 0; else --left;
        return byte;
      }
      case 5: return staticLzw->get();
      case 9: return dynamicLzw->get();
      default: return codecs::EndOfInput;
    }
  }
  static bool refillDecoded(void* context, codecs::ByteInput& input) {
    auto& self = *static_cast<Member*>(context);
    const std::size_t got = self.method == 8 ? self.dynamicLzw->read(self.staged.data(), self.staged.size())
                                             : self.staticLzw->read(self.staged.data(), self.staged.size());
    input.setWindow(self.staged.data(), got);
    return got != 0;
  }
  bool damaged() const {
    return staticLzw->fault() == codecs::StaticLzwFault::StringTooLong ||
           dynamicLzw->fault() == codecs::DynamicLzwFault::StringTooLong;
  }

  int method;
  testsupport::MemoryInput packed;
  std::uint32_t left;
  codecs::RunLengthDecoder runs;
  std::unique_ptr<codecs::SqDecoder> squeezed = std::make_unique<codecs::SqDecoder>();
  std::unique_ptr<codecs::StaticLzwDecoder> staticLzw = std::make_unique<codecs::StaticLzwDecoder>();
  std::unique_ptr<codecs::DynamicLzwDecoder> dynamicLzw = std::make_unique<codecs::DynamicLzwDecoder>();
  std::array<unsigned char, 300> staged{};
  codecs::ByteInput decoded{refillDecoded, this};
};

struct Drained {
  std::string bytes;
  bool damaged = false;
  codecs::DynamicLzwFault lzwFault = codecs::DynamicLzwFault::None;
  int width = -1;
};

Drained drain(const fuzz::MemberInput& input, testsupport::Feed feed, std::uint64_t cap) {
  Member member(input, feed);
  Drained out;
  for (unsigned byte = member.next(); byte <= 255 && out.bytes.size() < cap; byte = member.next())
    out.bytes.push_back(static_cast<char>(byte));
  out.damaged = member.damaged();
  out.lzwFault = member.dynamicLzw->fault();
  out.width = member.dynamicLzw->widthFound();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemberInput input;
  if (!fuzz::parseMemberInput(data, size, input)) return 0;
  const std::uint64_t bound = outputBound(input.method, input.packedSize, input.length);
  const std::uint64_t cap = std::min(DrainCap, bound + 1);
  const Drained whole = drain(input, testsupport::Feed::Whole, cap);
  FUZZ_CHECK(whole.bytes.size() <= bound, "method %d delivered more than %llu bytes from %zu", input.method,
             static_cast<unsigned long long>(bound), input.packedSize);
  if (input.method == 1 || input.method == 2) {
    FUZZ_CHECK(whole.bytes == std::string(reinterpret_cast<const char*>(input.packed), input.packedSize),
               "a stored member came out changed");
  }
  const bool lzw = input.method >= 5 && input.method <= 9;
  FUZZ_CHECK(!whole.damaged || lzw, "method %d ended at a damaged string", input.method);
  const bool widthFault = input.method == 8 && (input.packedSize == 0 || input.packed[0] != 12);
  FUZZ_CHECK((whole.lzwFault == codecs::DynamicLzwFault::WidthByte) == widthFault,
             "method %d: a width fault %s", input.method, widthFault ? "missing" : "without cause");
  if (widthFault) {
    const int width = input.packedSize == 0 ? -1 : input.packed[0];
    FUZZ_CHECK(whole.width == width, "the width fault tells %d, the first byte is %d", whole.width, width);
    FUZZ_CHECK(whole.bytes.empty(), "a member with the width byte %d delivered %zu bytes", width, whole.bytes.size());
  }
  const Drained unpleasant = drain(input, testsupport::Feed::Unpleasant, cap);
  FUZZ_CHECK(unpleasant.bytes == whole.bytes && unpleasant.damaged == whole.damaged,
             "method %d: %zu bytes whole, %zu through the unpleasant input", input.method, whole.bytes.size(),
             unpleasant.bytes.size());
  return 0;
}
