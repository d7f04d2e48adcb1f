// The unsqueezing copy and its helpers over the unsqueeze decoder
// (codecs/unsqueeze.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "catalogue/file_entry.h"
#include "codecs/unsqueeze.h"
#include "fileops/transfer_buffer.h"
#include "platform/dos.h"

// The decoded bytes of source (its read answers short only at the end)
// into out, read in pieces the size of transfer's output region into the
// chunks of a WriteBehind, each chunk written by its thread while the next
// is decoded; seen(block, count) is shown every piece as it is read. False
// when a write failed.
template <class Source, class Seen>
bool drainToFile(TransferBuffer& transfer, Source& source, dos::Handle out, Seen seen) {
  constexpr std::size_t Chunk = dos::WriteBehind::ChunkBytes;
  const std::size_t piece = transfer.outputEnd - transfer.outputStart;
  dos::WriteBehind writer(out, nullptr, nullptr);
  std::size_t filled = 0;
  for (;;) {
    const std::size_t room = piece < Chunk - filled ? piece : Chunk - filled;
    unsigned char* const block = writer.chunk() + filled;
    const std::size_t got = source.read(block, room);
    seen(block, got);
    filled += got;
    if (got != room) break;   // the stream has ended
    if (filled == Chunk) {
      if (!writer.hand(filled)) return false;
      filled = 0;
    }
  }
  return writer.hand(filled) && writer.finish();
}

// The whole stream of an opened decoder into out through the output
// region: 0 ok, 1 checksum differs, 2 write failed.
int decodeToFile(TransferBuffer& transfer, codecs::SqDecoder& decoder, dos::Handle out, std::uint16_t checksum);

// The final component of a stored name: the text after its last '\', '/'
// or ':'.
std::string_view storedNameTail(const char* storedName);
// The host file name a stored name gives: its final component with its
// bytes cleaned as member names are (cleanedFileName), not cut to 8 + 3; an
// empty name when that is empty, "." or "..", or a device: such a header
// cannot name an output file.
std::string storedFileName(const char* storedName);
// The same for a whole name that holds no path: every byte of it cleaned,
// a separator too.
std::string hostFileName(std::string_view stored);
