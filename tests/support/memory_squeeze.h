// The squeeze encoder over bytes in memory, for the codec tests and the
// codec fuzz targets: both passes read whole or through the unpleasant
// input, the stream collected from an output region of a given size.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "codecs/sq_encoder.h"
#include "support/unpleasant_input.h"

namespace testsupport {

// An output region's flushes, collected.
struct CollectedOutput {
  std::string bytes;
  static bool flush(void* context, const unsigned char* data, std::size_t count) {
    static_cast<CollectedOutput*>(context)->bytes.append(reinterpret_cast<const char*>(data), count);
    return true;
  }
};

// Both passes over source and the squeezed stream (no trailer): in bulk
// (encodeBody), or the header and then a byte at a time (nextPackedByte).
// Nothing when the encoder failed.
inline std::optional<std::string> squeezeInMemory(std::string_view source, Feed feed, std::size_t region,
                                                  std::string_view name, bool bulk = true) {
  const auto encoder = std::make_unique<codecs::SqEncoder>();
  {
    MemoryInput first(source, feed, 11);
    encoder->runs.reset(first.input());
    encoder->count();
  }
  encoder->buildCode();
  MemoryInput second(source, feed, 12);
  std::string buffer(region, '\0');
  auto* start = reinterpret_cast<unsigned char*>(buffer.data());
  CollectedOutput out;
  codecs::ByteOutput output(start, start + region, CollectedOutput::flush, &out);
  if (bulk) {
    if (!encoder->encodeBody(second.input(), output, name)) return std::nullopt;
    return out.bytes;
  }
  if (!encoder->writeHeader(output, name) || !output.flush()) return std::nullopt;
  encoder->runs.reset(second.input());
  for (int b = encoder->nextPackedByte(); b >= 0; b = encoder->nextPackedByte()) out.bytes.push_back(static_cast<char>(b));
  return out.bytes;
}

}  // namespace testsupport
