// The squeeze encoder's stages driven one by one over the TransferBuffer,
// for the squeeze tests and the fuzz target of the encoder's paths.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "codecs/sq_encoder.h"
#include "fileops/transfer_buffer.h"
#include "platform/dos.h"

namespace stages {

// The squeeze encoder of the tests, its stages, and the TransferInput its
// run-length stage reads (over the TransferBuffer the test laid out and
// hands the helpers that start a stage). Each helper puts the bytes not taken back into the TransferBuffer,
// so that a test sees its positions as readByte would leave them.
inline codecs::SqEncoder& encoder() {
  static const auto shared = std::make_unique<codecs::SqEncoder>();
  return *shared;
}
inline codecs::CodeTree& tree() { return encoder().tree; }
inline codecs::RunEncoder& runs() { return encoder().runs; }
inline std::optional<TransferInput>& sourceInput() {
  static std::optional<TransferInput> input;
  return input;
}
inline void putBackSource() {
  if (sourceInput()) sourceInput()->putBack();
}
// The run-length stage back at its start, reading the TransferBuffer.
inline void resetRunEncoder(TransferBuffer& transfer) {
  sourceInput().reset();
  sourceInput().emplace(transfer);
  runs().reset(sourceInput()->input());
}
inline int nextRunSymbol() {
  const int symbol = runs().next();
  putBackSource();
  return symbol;
}
inline void countRunSymbols() {
  tree().count(runs());
  putBackSource();
}
// The first pass as the squeeze command makes it; the predicted size.
inline std::int32_t analyseSource() {
  encoder().count();
  putBackSource();
  return encoder().buildCode();
}
// The header into the output region of the TransferBuffer.
inline void writeSqHeader(TransferBuffer& transfer, std::string_view name) {
  codecs::ByteOutput out = transfer.output();
  encoder().writeHeader(out, name);
  transfer.keepOutputPosition(out);
}
inline int nextPackedByte() {
  const int byte = encoder().nextPackedByte();
  putBackSource();
  return byte;
}
// The header and the whole stream through the output region into out,
// the run-length stage reading the TransferBuffer afresh: 0, or 2 when a
// write failed.
inline int encodeBody(TransferBuffer& transfer, dos::Handle out, std::string_view name) {
  transfer.outputHandle = out;
  sourceInput().reset();
  sourceInput().emplace(transfer);
  codecs::ByteOutput output = transfer.output();
  const bool written = encoder().encodeBody(sourceInput()->input(), output, name);
  transfer.keepOutputPosition(output);
  putBackSource();
  return written ? 0 : 2;
}

}  // namespace stages
