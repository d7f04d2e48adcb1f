// The block form of the dynamic LZW decoder: whole strings written
// straight into the caller's region, over the state of lzw_dynamic.cpp.
#include <algorithm>
#include <cstring>

#include "codecs/lzw_dynamic.h"
#include "codecs/lzw_dynamic_steps.h"

namespace codecs {

using namespace lzwsteps;

namespace {

// The common run of codes in a block, with the decoder's counters in
// locals: codes each naming a vouched-for entry whose string fits with room
// to spare, with the test for a new group made where readCode makes it. It
// stops before the first code that is anything else (a clear code, the
// string being defined, an entry not vouched for, a string that does not
// fit), leaving that code unread for decodeNext, or at the end of the
// input. The effect of each code it takes is the one decodeNext gives it.
[[gnu::always_inline]] inline std::size_t commonStrings(Scalars& s, std::size_t written, std::size_t room,
                                                         std::int64_t base) {
  if (s.ended || s.firstCall) return written;
  // A string fits with room to spare when it ends by fitLimit; with less
  // room than the slack none does.
  const std::size_t fitLimit = room >= LzwStringSlack ? room - LzwStringSlack : 0;
  if (written >= fitLimit) return written;
  Tables& d = *s.tables;
  int codesLeft = s.codesLeft;
  int bitPosition = s.bitPosition;
  int nextFree = s.nextFree;
  int previous = s.previous;
  std::int64_t previousAt = s.previousAt;
  std::uint8_t firstByte = s.firstByte;
  int width = s.width;
  std::uint32_t mask = (1u << width) - 1;
  const int tableLimit = s.tableLimit;
  const std::int64_t windowStart = s.windowStart;
  // Positions are counted over every block; the byte at position p of the
  // window (the block's area) lies at origin + p, out + written among them.
  const std::uintptr_t origin =
      reinterpret_cast<std::uintptr_t>(s.window) - static_cast<std::uintptr_t>(windowStart);
  const auto at = [origin](std::int64_t position) {
    return reinterpret_cast<std::uint8_t*>(origin + static_cast<std::uintptr_t>(position));
  };
  std::int64_t position = base + static_cast<std::int64_t>(written);
  const std::int64_t fitAt = base + static_cast<std::int64_t>(fitLimit);   // above position, as checked
  const std::uint8_t* const group = d.group.data();
  // What the entry added after the next code gets: the previous string's
  // length and place, when the table vouches for it and it ends right where
  // this run begins (else a length of 0, or a place of -1, which changes
  // only the way a string is written, never its bytes). Each string of the
  // run then ends where the next begins, so an entry added here lies where
  // the previous string does.
  const int previousLength = vouchedLength(s, previous);
  if (previousLength == 0 || previousAt < windowStart || previousAt + previousLength != position) previousAt = -1;
  int addLength = previousLength == 0 ? 0 : previousLength + 1;
  auto keep = [&] {
    s.codesLeft = codesLeft;
    s.bitPosition = bitPosition;
    s.nextFree = nextFree;
    s.previous = static_cast<std::uint16_t>(previous);
    s.previousAt = previousAt;
    s.firstByte = firstByte;
  };
  const auto writtenBy = [&] { return static_cast<std::size_t>(position - base); };
  ByteInput& input = *s.input;
  std::uint8_t* const groupArea = d.group.data();
  for (;;) {
    if (codesLeft == 0) {
      if (!s.clearFlag && bitPosition >= s.usableBits && nextFree <= s.largestCode &&
          input.available() >= d.group.size()) {
        // The common new group, as testGroup and startGroup make it: the
        // last one used up, no clear and no wider code due, and the whole
        // group area at hand in the window for one fixed-size move. Its
        // width bytes give eight codes, fewer before the largest code.
        std::memcpy(groupArea, input.data(), d.group.size());
        input.advance(static_cast<std::size_t>(width));
        bitPosition = 0;
        s.usableBits = 7 * width + 1;
        const int byTable = s.largestCode >= tableLimit ? 8 : s.largestCode - nextFree + 1;
        codesLeft = std::max(1, std::min(8, byTable));
      } else {
        // Any other test for a new group, as readCode makes it.
        keep();
        if (!testGroup(s)) {
          s.ended = true;
          return writtenBy();
        }
        codesLeft = s.codesLeft;
        bitPosition = s.bitPosition;
        width = s.width;
        mask = (1u << width) - 1;
      }
    }
    const std::uint32_t bits = groupBits(group, bitPosition);
    const int code = static_cast<int>((bits >> (bitPosition & 7)) & mask);
    const auto entry = static_cast<std::size_t>(code);
    const int length = d.length[entry];
    // One test for all: the clear code, a code not assigned (the string
    // being defined among them) and an entry not vouched for have a length
    // of 0, which wraps to the largest count; a string that fits ends by
    // fitAt.
    if (static_cast<std::uint64_t>(length - 1) >= static_cast<std::uint64_t>(fitAt - position)) break;
    bitPosition += width;
    --codesLeft;
    std::uint8_t* const to = at(position);
    // Single bytes too are copied from where they were last written: most
    // codes then take the one path, and the branch that picks it seldom
    // misses. The first byte comes from the source, not back from out, so
    // the entry added next need not wait for the copy.
    const std::int64_t earlier = d.position[entry];
    std::uint8_t first;
    if (earlier >= windowStart) {
      const std::uint8_t* const from = at(earlier);
      first = from[0];
      copyEarlier(to, from, length);
    } else if (length == 1) {
      first = d.suffix[entry];
      to[0] = first;
    } else {
      writeString(d, code, length, to);
      first = to[0];
    }
    d.position[entry] = position;
    if (nextFree < tableLimit) {
      // addEntry for a string written at position: the previous string and
      // the first byte of this one.
      const auto added = static_cast<std::size_t>(nextFree);
      d.prefix[added] = static_cast<std::uint16_t>(previous);
      d.suffix[added] = first;
      d.length[added] = static_cast<std::uint16_t>(addLength);
      d.position[added] = previousAt;
      ++nextFree;
    }
    firstByte = first;
    previous = code;
    previousAt = position;
    addLength = length + 1;
    position += length;
  }
  keep();
  return writtenBy();
}

}  // namespace

std::size_t DynamicLzwDecoder::fillAt(unsigned char* area, std::size_t offset, std::size_t room) {
  unsigned char* const out = area + offset;
  Tables& d = tables_;
  std::size_t written = std::min(d.bytesLeft, room);
  if (written != 0) {
    std::memcpy(out, d.bytePosition, written);
    d.bytePosition += written;
    d.bytesLeft -= written;
  }
  Scalars s = state_;   // in registers while the region fills
  // The window is the area up to out, which holds the bytes handed out just
  // before; what was handed out before the area is out of reach. The
  // previous string counts as written when it ends right at out.
  s.window = area;
  s.windowStart = filledTotal_ - static_cast<std::int64_t>(offset);
  if (offset == 0 || s.previousAt < s.windowStart) s.previousAt = -1;
  while (written < room) {
    written = commonStrings(s, written, room, filledTotal_);
    if (written == room) break;
    std::size_t length;
    const std::int64_t at = filledTotal_ + static_cast<std::int64_t>(written);
    const Next next = decodeNext(s, out + written, room - written, at, length);
    if (next == Next::End) break;
    if (next == Next::Written) {
      written += length;
      continue;
    }
    const std::size_t part = std::min(length, room - written);
    std::memcpy(out + written, d.bytePosition, part);
    written += part;
    d.bytePosition += part;
    d.bytesLeft = length - part;
    // A string from the stack that is whole in the block counts as written.
    if (part == length) s.previousAt = at;
  }
  filledTotal_ += static_cast<std::int64_t>(written);
  state_ = s;
  return written;
}

}  // namespace codecs
