// Member extraction: a member's data decoded into an output file that the
// copy engine has created, with the check value of what was written (CRC-16,
// or CRC-32 for a ZIP member) compared with the header's.
//
// The method table names each method's path. The decoders that fill a
// region themselves write straight into the output region (squeezed,
// crushed, distilled); the dynamic LZW
// decoder writes every string in one piece into a history area, from which
// each block is copied into the output region (method 9) or has its run
// codes expanded into it (method 8); the CRC is folded in once per flushed
// block.
#include <array>
#include <cstring>
#include <memory>

#include "arc/member_source.h"
#include "arc/library_directory.h"
#include "codecs/crc16.h"
#include "codecs/crc32.h"
#include "console/errors.h"

namespace {

using codecs::LzwStringSlack;

constexpr unsigned char RunMarker = 0x90;
constexpr int CameShort = 1;
constexpr int WriteFailed = 2;

// The running check of the member being extracted: a CRC-16, or the
// register of a CRC-32.
std::uint32_t crc = 0;
bool crc32 = false;
std::uint64_t writtenBytes = 0;   // of the member being extracted

// The output region [outputStart, outputEnd) of the TransferBuffer, with the
// position kept here while a member is written, and what the run expansion
// of method 8 may still write of the member's stated length.
struct Output {
  unsigned char* base;
  std::uint32_t position;
  std::uint32_t end;
  std::uint32_t left;
};

// Folds the region into the CRC and writes it; false when the write failed.
bool flush(Output& out) {
  transfer.outputPosition = out.position;
  const unsigned char* start = out.base + transfer.outputStart;
  const std::size_t count = out.position - transfer.outputStart;
  crc = crc32 ? codecs::crc32Block(crc, start, count)
              : codecs::crc16Block(static_cast<std::uint16_t>(crc), start, count);
  writtenBytes += out.position - transfer.outputStart;
  const bool written = flushOutput();
  out.position = transfer.outputStart;
  return written;
}

bool put(Output& out, const unsigned char* bytes, std::size_t count) {
  if (count > out.left) count = out.left;
  out.left -= static_cast<std::uint32_t>(count);
  // Most stretches are short: one fixed-size move, which the slack after the
  // history area and a region with room to spare allow.
  if (count <= LzwStringSlack && out.end - out.position >= LzwStringSlack) {
    std::memcpy(out.base + out.position, bytes, LzwStringSlack);
    out.position += static_cast<std::uint32_t>(count);
    return out.position != out.end || flush(out);
  }
  while (count != 0) {
    const std::size_t room = out.end - out.position;
    const std::size_t part = count < room ? count : room;
    std::memcpy(out.base + out.position, bytes, part);
    out.position += static_cast<std::uint32_t>(part);
    bytes += part;
    count -= part;
    if (out.position == out.end && !flush(out)) return false;
  }
  return true;
}

bool repeat(Output& out, unsigned char byte, std::size_t count) {
  if (count > out.left) count = out.left;
  out.left -= static_cast<std::uint32_t>(count);
  while (count != 0) {
    const std::size_t room = out.end - out.position;
    const std::size_t part = count < room ? count : room;
    std::memset(out.base + out.position, byte, part);
    out.position += static_cast<std::uint32_t>(part);
    count -= part;
    if (out.position == out.end && !flush(out)) return false;
  }
  return true;
}

bool byteLoop(Output& out, MemberReader& reader) {
  for (unsigned byte = reader.next(); byte <= 255; byte = reader.next()) {
    out.base[out.position++] = static_cast<unsigned char>(byte);
    if (out.position == out.end && !flush(out)) return false;
  }
  return true;
}

// The decoded bytes of methods 8 and 9 pass through a history area much
// larger than the output region, so that the decoder finds most strings it
// meets again still there and copies them whole. When the area is full its
// last HistoryKept bytes move to its start and decoding goes on after them.
// Blocks are decoded in the same sizes as straight into the output region,
// so every block is decoded when it was before and flushed as before.
constexpr std::size_t HistoryBytes = 256 * 1024;
constexpr std::size_t HistoryKept = 64 * 1024;
std::array<unsigned char, HistoryBytes + LzwStringSlack> history;

struct HistoryArea {
  MemberReader& reader;
  std::size_t used = 0;   // bytes of this member in the area
  // The next block of at most most bytes, decoded into the area; its size
  // is in decoded.
  const unsigned char* nextBlock(std::size_t most, std::size_t& decoded) {
    if (HistoryBytes - used < most) {
      std::memmove(history.data(), history.data() + used - HistoryKept, HistoryKept);
      used = HistoryKept;
    }
    const std::size_t start = used;
    decoded = reader.lzwFillAt(history.data(), start, most);
    used += decoded;
    return history.data() + start;
  }
};

// Method 9: each block of decoded strings, as much as the output region has
// room for, is copied into it; the region is flushed as it fills.
bool squashedBlocks(Output& out, MemberReader& reader) {
  HistoryArea area{reader};
  for (;;) {
    std::size_t decoded;
    const unsigned char* block = area.nextBlock(out.end - out.position, decoded);
    std::memcpy(out.base + out.position, block, decoded);
    out.position += static_cast<std::uint32_t>(decoded);
    if (out.position != out.end) return true;   // the member has ended
    if (!flush(out)) return false;
  }
}

// The decoded bytes straight into the output region, a region full at a
// time.
bool filledBlocks(Output& out, MemberReader& reader) {
  for (;;) {
    const std::size_t room = out.end - out.position;
    const std::size_t got = reader.fill(out.base + out.position, room);
    out.position += static_cast<std::uint32_t>(got);
    if (got != room) return true;   // the member has ended
    if (!flush(out)) return false;
  }
}

// Method 8: the strings are decoded into the history area, and their run
// codes expanded from there into the output region. Unlike the byte-wise
// RunLengthDecoder, the literal 0x90 0 leaves the last byte alone, so a run
// code right after it repeats the byte written before the 0x90. A 0x90 at
// the end of one string takes its count from the next string, as in one
// joined stream.
struct RunExpansion {
  unsigned char last = 0;
  bool markerPending = false;
};

bool runCode(Output& out, const RunExpansion& run, unsigned count) {
  if (count == 0) return repeat(out, RunMarker, 1);
  return count == 1 || repeat(out, run.last, count - 1);
}

bool expandRuns(Output& out, RunExpansion& run, const unsigned char* bytes, const unsigned char* end) {
  if (run.markerPending && bytes != end) {
    run.markerPending = false;
    if (!runCode(out, run, *bytes++)) return false;
  }
  while (bytes != end) {
    // Plain bytes are copied a stretch at a time, up to the next marker.
    const void* marker = std::memchr(bytes, RunMarker, static_cast<std::size_t>(end - bytes));
    const unsigned char* stop = marker != nullptr ? static_cast<const unsigned char*>(marker) : end;
    if (stop != bytes) {
      if (!put(out, bytes, static_cast<std::size_t>(stop - bytes))) return false;
      run.last = stop[-1];
    }
    if (stop == end) break;
    if (stop + 1 == end) {
      run.markerPending = true;
      break;
    }
    if (!runCode(out, run, stop[1])) return false;
    bytes = stop + 2;
  }
  return true;
}

bool crunchedBlocks(Output& out, MemberReader& reader) {
  constexpr std::size_t Staged = 65536;   // decoded before their runs are expanded
  HistoryArea area{reader};
  RunExpansion run;
  for (;;) {
    std::size_t decoded;
    const unsigned char* block = area.nextBlock(Staged, decoded);
    if (decoded == 0 || out.left == 0) return true;
    if (!expandRuns(out, run, block, block + decoded)) return false;
  }
}

}  // namespace

std::uint32_t extractedCrc() { return crc32 ? codecs::crc32Final(crc) : crc; }

int extractMember(dos::Handle outputFile, const FileEntry& entry, std::uint32_t copyBufferSize) {
  const MemberList& list = zoomedMembers();
  const CrcCheck check = crcCheck(list, static_cast<int>(entry.member));
  crc32 = check == CrcCheck::Crc32;
  crc = crc32 ? codecs::Crc32Start : 0;
  writtenBytes = 0;
  if (memberRefused(entry)) return CameShort;
  layOutStreams(copyBufferSize);
  transfer.inputPosition = InputEmpty;
  transfer.outputPosition = transfer.outputStart;
  transfer.outputHandle = outputFile;

  // The decoders' tables are large: they live for this extraction only.
  const auto reader = std::make_unique<MemberReader>();
  reader->open(entry);

  Output out{transfer.data, transfer.outputStart, transfer.outputEnd, reader->left()};
  bool written = false;
  switch (memberMethod(list.kind, entry.method).block) {
    case BlockPath::Squashed:
      written = squashedBlocks(out, *reader);
      break;
    case BlockPath::CrunchedRuns:
      written = crunchedBlocks(out, *reader);
      break;
    case BlockPath::Filled:
      written = filledBlocks(out, *reader);
      break;
    case BlockPath::ByteWise:
      written = byteLoop(out, *reader);
      break;
  }
  if (!written || !flush(out)) return WriteFailed;

  // A library member holds its bytes as they are, with the library's own
  // CRC over its whole sectors; the others' check is of what was written.
  bool crcMatches = true;
  switch (check) {
    case CrcCheck::Sectors16:
      crcMatches = libraryCrcMatches(archiveHandle, list.dataOffsets[entry.member % ArcMaxMembers],
                                     static_cast<std::uint32_t>(entry.size), static_cast<std::uint16_t>(entry.crc));
      break;
    case CrcCheck::Arc16:
    case CrcCheck::Crc32:
      crcMatches = extractedCrc() == entry.crc;
      break;
    case CrcCheck::None:
      break;
  }
  if (!crcMatches) warn(Message::CrcFailed);
  // The member's stated length tells a whole output (kept even when its CRC
  // fails) from one that stopped short of it (a damaged code, data that
  // ran out), which must not replace anything.
  return static_cast<std::int64_t>(writtenBytes) < entry.size ? CameShort : 0;
}
