// The TransferBuffer: the copy buffer with the stream state shared by every
// stream operation (copy, squeeze, unsqueeze, extraction, view), the byte
// reader and the output flush, and the two file-opening primitives.
//
// Protocol of a stream operation:
//   - lay the buffer out (input region from offset 0, inputCount bytes per
//     refill; output region [outputStart, outputEnd));
//   - set inputPosition = InputEmpty so that the first readByte refills;
//   - consumers call readByte until it answers above 255, or read the
//     region through a TransferInput (a codec's ByteInput);
//   - producers store at outputPosition and call flushOutput when the region
//     is full and once at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "catalogue/file_entry.h"
#include "codecs/byte_input.h"
#include "codecs/byte_output.h"
#include "console/errors.h"
#include "platform/dos.h"

// What readByte answers at the end: any answer above 255 ends the stream
// (the codecs' EndOfInput).
inline constexpr unsigned EndMark = codecs::EndOfInput;
inline constexpr std::uint32_t InputEmpty = 65535;

// The stream state over one copy buffer. The record store that owns the
// buffer owns its TransferBuffer (RecordStore::transfer); every stream
// operation is handed it.
struct TransferBuffer {
  unsigned char* data = nullptr;   // the store's copy buffer (record_store.h)
  dos::Handle inputHandle = dos::NoHandle;
  std::uint32_t inputPosition = InputEmpty;
  std::uint32_t inputCount = 0;
  dos::Handle outputHandle = dos::NoHandle;
  std::uint32_t outputStart = 0;
  std::uint32_t outputPosition = 0;
  std::uint32_t outputEnd = 0;

  // Refills the input region and answers its first byte, or EndMark at the
  // end or after an error (readByte's slow path).
  unsigned refillInput();
  // The next byte of the input handle, or EndMark at the end or after an
  // error. The common case, a byte left in the input region, is inline.
  unsigned readByte() {
    if (inputPosition < inputCount) return data[inputPosition++];
    return refillInput();
  }
  // Writes [outputStart, outputPosition) to outputHandle and resets the
  // position. False on an error or a short write (disk full).
  bool flushOutput();
  // The output region [outputStart, outputEnd) as a codec's ByteOutput,
  // from outputPosition on; a flush writes to outputHandle. outputPosition
  // is left as it was: the owner puts the ByteOutput's position back with
  // keepOutputPosition.
  codecs::ByteOutput output();
  void keepOutputPosition(const codecs::ByteOutput& output);
  // Lays the buffer out for a stream: input [0, size/2), output [size/2, size).
  void layOutStreams(std::uint32_t copyBufferSize);
};

// The input handle and region of transfer as a codec's ByteInput, bounded
// by *left bytes when left is given (an archive member bounded by its
// packed size), which it counts down. Its windows are the region's bytes at
// hand, its refills those of readByte. Once the codec is done, the bytes it
// has not taken are put back (at the latest when this object goes), so that
// readByte goes on with the first of them.
class TransferInput {
 public:
  explicit TransferInput(TransferBuffer& transfer, std::uint32_t* left = nullptr);
  ~TransferInput() { putBack(); }
  TransferInput(const TransferInput&) = delete;
  TransferInput& operator=(const TransferInput&) = delete;

  codecs::ByteInput& input() { return input_; }
  void putBack();

 private:
  static bool refill(void* context, codecs::ByteInput& input);
  void takeWindow();

  TransferBuffer& transfer_;
  codecs::ByteInput input_;
  std::uint32_t* left_;
  std::uint32_t windowEnd_ = InputEmpty;   // where the window ends in the region; InputEmpty for none
};

// Opens for reading into file; the report of error 4 when it cannot.
[[nodiscard]] Stop openForRead(std::string_view name, dos::File& file);
// The attribute byte of the file that name designates, when it exists (a
// name with wildcards designates none).
std::optional<std::uint8_t> existingAttributes(std::string_view name);
// The directory entry of that file (its size and attributes), when it exists.
std::optional<dos::DirEntry> existingEntry(std::string_view name);
// Opens the output of a writer: a new file beside the one name designates
// (dos::createReplacement), which stays untouched until commitOutput; a
// file closed without it is discarded. The report of error 5 when it
// cannot be created.
[[nodiscard]] Stop createForWrite(std::string_view name, dos::File& file);
// The same for an output already opened (dos::createReplacement or
// dos::createReplacementIn) into file: the report of error 5 with name
// when it is not open.
[[nodiscard]] Stop openOutput(dos::Handle handle, std::string_view name, dos::File& file);
// Puts a complete, stamped output in place of the old file and closes it;
// the report of error 5 when it cannot be put there (the old file stays).
[[nodiscard]] Stop commitOutput(dos::File& file, std::string_view name);
