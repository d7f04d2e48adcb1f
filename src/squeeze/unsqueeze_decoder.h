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
// into out through transfer's output region, a region full at a time, flushed
// each time it fills; seen(block, count) is shown every block before it is
// written. False when a write failed.
template <class Source, class Seen>
bool drainToFile(TransferBuffer& transfer, Source& source, dos::Handle out, Seen seen) {
  transfer.outputHandle = out;
  for (;;) {
    const std::uint32_t position = transfer.outputPosition;
    const std::uint32_t room = position < transfer.outputEnd ? transfer.outputEnd - position : 0;
    unsigned char* const block = transfer.data + position;
    const std::size_t got = source.read(block, room);
    seen(block, got);
    transfer.outputPosition = position + static_cast<std::uint32_t>(got);
    if (got != room) break;   // the stream has ended
    if (!transfer.flushOutput()) return false;
  }
  return transfer.flushOutput();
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
