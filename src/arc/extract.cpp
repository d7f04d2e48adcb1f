// Member extraction: a member's data decoded into an output file that the
// copy engine has created, with the CRC-16 of what was written compared with
// the header's.
//
// Methods 8 and 9 take the block path: every string of the LZW decoder is
// copied into the output region in one piece (method 8 expanding its run
// codes on the way), and the CRC is folded in once per flushed block.
#include <cstring>

#include "arc/crc16.h"
#include "arc/lzw_dynamic.h"
#include "arc/member_source.h"
#include "catalogue/record_store.h"
#include "shell/errors.h"

namespace {

constexpr unsigned char RunMarker = 0x90;
constexpr int WriteFailed = 2;

std::uint16_t crc = 0;

// The output region [outputStart, outputEnd) of the TransferBuffer, with the
// position kept here while a member is written.
struct Output {
  unsigned char* base;
  std::uint32_t position;
  std::uint32_t end;
};

// Folds the region into the CRC and writes it; false when the write failed.
bool flush(Output& out) {
  transfer.outputPosition = out.position;
  crc = crc16Update(crc, out.base + transfer.outputStart, out.position - transfer.outputStart);
  const bool written = flushOutput();
  out.position = transfer.outputStart;
  return written;
}

bool put(Output& out, const unsigned char* bytes, std::size_t count) {
  // Most strings are short: one fixed-size move, which the slack after every
  // decoded string and a region with room to spare allow.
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

bool byteLoop(Output& out, ByteSource source) {
  for (unsigned byte = source(); byte <= 255; byte = source()) {
    out.base[out.position++] = static_cast<unsigned char>(byte);
    if (out.position == out.end && !flush(out)) return false;
  }
  return true;
}

bool squashedBlocks(Output& out) {
  const unsigned char* bytes;
  std::size_t length;
  while (dynamicLzwString(bytes, length))
    if (!put(out, bytes, length)) return false;
  return true;
}

// Method 8: the run codes of the strings expanded as they are copied. Unlike
// runLengthStage, the literal 0x90 0 leaves the last byte alone, so a run
// code right after it repeats the byte written before the 0x90. A 0x90 at
// the end of one string takes its count from the next string.
bool crunchedBlocks(Output& out) {
  unsigned char last = 0;
  bool markerPending = false;
  const unsigned char* bytes;
  std::size_t length;
  while (dynamicLzwString(bytes, length)) {
    const unsigned char* const end = bytes + length;
    if (markerPending) {
      markerPending = false;
      const unsigned count = *bytes++;
      if (count == 0) {
        if (!repeat(out, RunMarker, 1)) return false;
      } else if (count > 1 && !repeat(out, last, count - 1)) {
        return false;
      }
    }
    // Plain bytes are copied a stretch at a time, up to the next marker.
    while (bytes != end) {
      const unsigned char* stop = bytes;
      while (stop != end && *stop != RunMarker) ++stop;
      if (stop != bytes) {
        if (!put(out, bytes, static_cast<std::size_t>(stop - bytes))) return false;
        last = stop[-1];
      }
      if (stop == end) break;
      // A marker: its count is the next byte, here or in the next string.
      if (stop + 1 == end) {
        markerPending = true;
        break;
      }
      const unsigned count = stop[1];
      bytes = stop + 2;
      if (count == 0) {
        if (!repeat(out, RunMarker, 1)) return false;
      } else if (count > 1 && !repeat(out, last, count - 1)) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

std::uint16_t extractedCrc() { return crc; }

int extractMember(dos::Handle outputFile, const FileEntry& entry) {
  crc = 0;
  layOutStreams();
  transfer.inputPosition = InputEmpty;
  transfer.outputPosition = transfer.outputStart;
  transfer.outputHandle = outputFile;

  ByteSource source = nullptr;
  static SqWorkArea work;
  SqueezedInfo info;
  openMemberSource(entry.method, source, work, info);

  Output out{transfer.data, transfer.outputStart, transfer.outputEnd};
  bool written;
  if (entry.method == 9)
    written = squashedBlocks(out);
  else if (entry.method == 8)
    written = crunchedBlocks(out);
  else
    written = byteLoop(out, source);
  if (!written || !flush(out)) return WriteFailed;

  if (crc != entry.crc) reportError(ErrorAction::Warning, 11);
  return 0;
}
