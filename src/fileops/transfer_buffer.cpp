// The TransferBuffer: the byte reader over the input handle, the flush of
// the output region, and the two file-opening primitives with their reports.
#include "fileops/transfer_buffer.h"

#include <string>

#include "catalogue/paths.h"

#include "catalogue/record_store.h"
#include "console/errors.h"

namespace {

constexpr std::uint16_t EveryEntryButLabels = 0xFFF7;

}  // namespace

std::optional<dos::DirEntry> existingEntry(std::string_view path) {
  // A name with wildcards names no single file: it would find some other
  // file, whose attributes must not be taken over or changed.
  if (path.find_first_of(Wildcards, path.find_last_of(PathSeparators) + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  dos::DirEntry found;
  if (!dos::findFirstPath(path, EveryEntryButLabels, found)) return std::nullopt;
  return found;
}

std::optional<std::uint8_t> existingAttributes(std::string_view path) {
  const std::optional<dos::DirEntry> found = existingEntry(path);
  if (!found) return std::nullopt;
  return found->attributes;
}

unsigned TransferBuffer::refillInput() {
  // Refill the input region from its start. The request is the count the
  // last refill delivered, so that after a short delivery (the end of a
  // file, a pipe, a device) later refills ask only for that many bytes.
  long got = dos::readFile(inputHandle, data, inputCount);
  if (got <= 0) {
    // End of input or a read error: the region stays empty, and the next
    // call tries a new refill.
    inputPosition = InputEmpty;
    return EndMark;
  }
  inputCount = static_cast<std::uint32_t>(got);
  inputPosition = 1;
  return data[0];
}

TransferInput::TransferInput(TransferBuffer& transfer, std::uint32_t* left)
    : transfer_(transfer), input_(refill, this), left_(left) {
  takeWindow();
}

// The bytes at hand in the region, no more than left allows, become the
// window; they count as taken from left until putBack returns the rest.
void TransferInput::takeWindow() {
  if (transfer_.inputPosition >= transfer_.inputCount) return;
  std::uint32_t count = transfer_.inputCount - transfer_.inputPosition;
  if (left_ != nullptr) {
    if (*left_ < count) count = *left_;
    *left_ -= count;
  }
  if (count == 0) return;
  input_.setWindow(transfer_.data + transfer_.inputPosition, count);
  windowEnd_ = transfer_.inputPosition + count;
}

bool TransferInput::refill(void* context, codecs::ByteInput& input) {
  auto& self = *static_cast<TransferInput*>(context);
  // The window is used up: the region goes on after it.
  if (self.windowEnd_ != InputEmpty) self.transfer_.inputPosition = self.windowEnd_;
  self.windowEnd_ = InputEmpty;
  if (self.left_ != nullptr && *self.left_ == 0) return false;
  if (self.transfer_.inputPosition >= self.transfer_.inputCount) {
    // readByte's refill; the window starts at the byte it answered.
    if (self.transfer_.refillInput() > 255) return false;
    self.transfer_.inputPosition = 0;
  }
  self.takeWindow();
  return input.available() != 0;
}

void TransferInput::putBack() {
  if (windowEnd_ == InputEmpty) return;
  const auto rest = static_cast<std::uint32_t>(input_.available());
  transfer_.inputPosition = windowEnd_ - rest;
  if (left_ != nullptr) *left_ += rest;
  windowEnd_ = InputEmpty;
  input_.setWindow(nullptr, 0);
}

namespace {

bool writeOutput(void* context, const unsigned char* bytes, std::size_t count) {
  long written = dos::writeFile(static_cast<TransferBuffer*>(context)->outputHandle, bytes, count);
  return written == static_cast<long>(count);
}

}  // namespace

codecs::ByteOutput TransferBuffer::output() {
  codecs::ByteOutput output(data + outputStart, data + outputEnd, writeOutput, this);
  output.setPosition(data + outputPosition);
  return output;
}

void TransferBuffer::keepOutputPosition(const codecs::ByteOutput& output) {
  outputPosition = static_cast<std::uint32_t>(output.position() - data);
}

bool TransferBuffer::flushOutput() {
  std::uint32_t count = outputPosition - outputStart;
  outputPosition = outputStart;
  if (count == 0) return true;
  long written = dos::writeFile(outputHandle, data + outputStart, count);
  return written == static_cast<long>(count);
}

void TransferBuffer::layOutStreams(std::uint32_t copyBufferSize) {
  std::uint32_t half = copyBufferSize >> 1;
  inputCount = half;
  inputPosition = InputEmpty;
  outputStart = half;
  outputPosition = half;
  outputEnd = copyBufferSize;
}

Stop openForRead(std::string_view name, dos::File& file) {
  file = dos::File(dos::openFile(name, 0));
  if (!file.isOpen()) return Report{Message::CantOpen, name};
  return {};
}

Stop createForWrite(std::string_view name, dos::File& file) {
  // The new file is written beside the one it replaces, which stays as it
  // is (read-only included) until commitOutput puts the new one in place.
  return openOutput(dos::createReplacement(name), name, file);
}

Stop openOutput(dos::Handle handle, std::string_view name, dos::File& file) {
  file = dos::File(handle);
  if (!file.isOpen()) return Report{Message::CantCreate, name};
  return {};
}

Stop commitOutput(dos::File& file, std::string_view name) {
  if (!dos::commitReplacement(file.release())) return Report{Message::CantCreate, name};
  return {};
}
