// Member extraction: a member's data decoded into an output file that the
// copy engine has created, with the check value of what was written (CRC-16,
// or CRC-32 for a ZIP member) compared with the header's.
//
// The method table names each method's path. The decoders that fill a
// region themselves write straight into the chunk being filled (squeezed,
// crushed, distilled); the dynamic LZW decoder writes every string in one
// piece into a history area, from which each block is copied into the
// chunk (method 9) or has its run codes expanded into it (method 8). Full
// chunks go to the file through a WriteBehind, whose thread folds each into
// the CRC and writes it while the next is decoded.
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

// The running check of what was written: a CRC-16, or the register of a
// CRC-32. The writer folds each chunk in as it writes it, so it is read
// once the writer has finished.
struct Check {
  bool crc32 = false;
  std::uint32_t crc = 0;

  static void fold(void* context, const unsigned char* bytes, std::size_t count) {
    Check& check = *static_cast<Check*>(context);
    check.crc = check.crc32 ? codecs::crc32Block(check.crc, bytes, count)
                            : codecs::crc16Block(static_cast<std::uint16_t>(check.crc), bytes, count);
  }
  std::uint32_t final() const { return crc32 ? codecs::crc32Final(crc) : crc; }
};

// The chunk of the writer being filled, [base, base + end), with the
// position kept here while a member is written, what the run expansion of
// method 8 may still write of the member's stated length, and the bytes
// handed to the writer so far.
struct Output {
  dos::WriteBehind& writer;
  unsigned char* base;
  std::uint32_t position;
  std::uint32_t end;
  std::uint32_t left;
  std::uint64_t writtenBytes = 0;
};

// Hands the chunk to the writer and starts the next; false when a write
// came up short.
bool flush(Output& out) {
  out.writtenBytes += out.position;
  const bool written = out.writer.hand(out.position);
  out.base = out.writer.chunk();
  out.position = 0;
  return written;
}

bool put(Output& out, const unsigned char* bytes, std::size_t count) {
  if (count > out.left) count = out.left;
  out.left -= static_cast<std::uint32_t>(count);
  // Most stretches are short: one fixed-size move, which the slack after the
  // history area and a chunk with room to spare allow.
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

// How a block path ended: the member's bytes all written, a write that
// failed, or a string that overflowed (nothing more is written).
enum class Written { Whole, Failed, StringTooLong };

Written damaged(const MemberReader& reader) {
  return reader.fault() == MemberFault::StringTooLong ? Written::StringTooLong : Written::Whole;
}

Written byteLoop(Output& out, MemberReader& reader) {
  for (unsigned byte = reader.next(); byte <= 255; byte = reader.next()) {
    out.base[out.position++] = static_cast<unsigned char>(byte);
    if (out.position == out.end && !flush(out)) return Written::Failed;
  }
  return damaged(reader);
}

// The decoded bytes of methods 8 and 9 pass through a history area much
// larger than a block, so that the decoder finds most strings it meets
// again still there and copies them whole. When the area is full its last
// HistoryKept bytes move to its start and decoding goes on after them.
// The area belongs to one extraction and goes with it.
constexpr std::size_t HistoryBytes = 256 * 1024;
constexpr std::size_t HistoryKept = 64 * 1024;
constexpr std::size_t Staged = 64 * 1024;   // decoded at a time into the area

struct HistoryArea {
  explicit HistoryArea(MemberReader& from) : reader(from) {}
  MemberReader& reader;
  const std::unique_ptr<unsigned char[]> history =
      std::make_unique_for_overwrite<unsigned char[]>(HistoryBytes + LzwStringSlack);
  std::size_t used = 0;   // bytes of this member in the area
  // The next block of at most most bytes (at most Staged), decoded into the
  // area; its size is in decoded.
  const unsigned char* nextBlock(std::size_t most, std::size_t& decoded) {
    if (HistoryBytes - used < most) {
      std::memmove(history.get(), history.get() + used - HistoryKept, HistoryKept);
      used = HistoryKept;
    }
    const std::size_t start = used;
    decoded = reader.lzwFillAt(history.get(), start, most);
    used += decoded;
    return history.get() + start;
  }
};

// Method 9: each block of decoded strings, as much as the chunk has room
// for, is copied into it; the chunk is handed on as it fills.
Written squashedBlocks(Output& out, MemberReader& reader) {
  HistoryArea area{reader};
  for (;;) {
    const std::size_t room = std::min<std::size_t>(out.end - out.position, Staged);
    std::size_t decoded;
    const unsigned char* block = area.nextBlock(room, decoded);
    if (reader.fault() != MemberFault::None) return damaged(reader);
    std::memcpy(out.base + out.position, block, decoded);
    out.position += static_cast<std::uint32_t>(decoded);
    if (decoded != room) return Written::Whole;   // the member has ended
    if (out.position == out.end && !flush(out)) return Written::Failed;
  }
}

// The decoded bytes straight into the chunk, a chunk full at a time.
Written filledBlocks(Output& out, MemberReader& reader) {
  for (;;) {
    const std::size_t room = out.end - out.position;
    const std::size_t got = reader.fill(out.base + out.position, room);
    out.position += static_cast<std::uint32_t>(got);
    if (got != room) return damaged(reader);   // the member has ended
    if (!flush(out)) return Written::Failed;
  }
}

// Method 8: the strings are decoded into the history area, and their run
// codes expanded from there into the chunk. Unlike the byte-wise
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

Written crunchedBlocks(Output& out, MemberReader& reader) {
  HistoryArea area{reader};
  RunExpansion run;
  for (;;) {
    std::size_t decoded;
    const unsigned char* block = area.nextBlock(Staged, decoded);
    if (reader.fault() != MemberFault::None) return damaged(reader);
    if (decoded == 0 || out.left == 0) return Written::Whole;
    if (!expandRuns(out, run, block, block + decoded)) return Written::Failed;
  }
}

}  // namespace

Extraction extractMember(ZoomedArchive& archive, TransferBuffer& transfer, dos::Handle outputFile,
                         const FileEntry& entry, std::uint32_t copyBufferSize) {
  const MemberList& list = archive.members;
  const CrcCheck check = crcCheck(list, static_cast<int>(entry.member));
  const bool crc32 = check == CrcCheck::Crc32;
  if (memberRefused(list, entry)) return {CameShort, crc32 ? codecs::crc32Final(codecs::Crc32Start) : 0};
  transfer.layOutStreams(copyBufferSize);
  transfer.inputPosition = InputEmpty;

  // The decoders' tables are large: they live for this extraction only.
  const auto reader = std::make_unique<MemberReader>();
  reader->open(archive, transfer, entry);

  Check folded{crc32, crc32 ? codecs::Crc32Start : 0};
  dos::WriteBehind writer(outputFile, Check::fold, &folded);
  Output out{writer, writer.chunk(), 0, static_cast<std::uint32_t>(dos::WriteBehind::ChunkBytes), reader->left()};
  Written ending = Written::Failed;
  switch (memberMethod(list.kind, entry.method).block) {
    case BlockPath::Squashed:
      ending = squashedBlocks(out, *reader);
      break;
    case BlockPath::CrunchedRuns:
      ending = crunchedBlocks(out, *reader);
      break;
    case BlockPath::Filled:
      ending = filledBlocks(out, *reader);
      break;
    case BlockPath::ByteWise:
      ending = byteLoop(out, *reader);
      break;
  }
  // The chunk being filled when a string overflowed is not written.
  const bool whole = ending == Written::Whole && flush(out);
  const bool finished = writer.finish();
  if (ending == Written::StringTooLong) return {ExtractionStringTooLong, folded.final()};
  if (!whole || !finished) return {WriteFailed, folded.final()};

  // A library member holds its bytes as they are, with the library's own
  // CRC over its whole sectors; the others' check is of what was written.
  bool crcMatches = true;
  switch (check) {
    case CrcCheck::Sectors16:
      crcMatches = libraryCrcMatches(archive.archiveHandle, list.dataOffsets[entry.member % ArcMaxMembers],
                                     static_cast<std::uint32_t>(entry.size), static_cast<std::uint16_t>(entry.crc));
      break;
    case CrcCheck::Arc16:
    case CrcCheck::Crc32:
      crcMatches = folded.final() == entry.crc;
      break;
    case CrcCheck::None:
      break;
  }
  if (!crcMatches) warn(Message::CrcFailed);
  // The member's stated length tells a whole output (kept even when its CRC
  // fails) from one that stopped short of it (a damaged code, data that
  // ran out), which must not replace anything.
  return {static_cast<std::int64_t>(out.writtenBytes) < entry.size ? CameShort : 0, folded.final()};
}
