// InflateDecoder: ZIP method 8 (deflated), a raw deflate stream decoded by
// zlib's inflate, the one method a well-kept library decodes for us.
//
// zlib's state (its tables and 32 KB window) is set up when the decoder is
// made and reset for each member, so nothing is allocated while a member is
// decoded. zlib stays out of this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "codecs/byte_input.h"

namespace codecs {

// InputEnded: the packed data ran out inside the stream. EndedShort: the
// stream ended before the stated length. BadData: the stream is damaged.
// NoMemory: zlib could not set up its state.
enum class InflateFault { None, InputEnded, EndedShort, BadData, NoMemory };

class InflateDecoder {
 public:
  InflateDecoder();
  ~InflateDecoder();
  InflateDecoder(const InflateDecoder&) = delete;
  InflateDecoder& operator=(const InflateDecoder&) = delete;

  // Starts a member of `length` unpacked bytes; input holds its packed
  // bytes and no more.
  void reset(ByteInput& input, std::uint64_t length);
  // Up to room bytes into out; fewer only at the stated length or a fault.
  // Bytes the stream holds past the stated length are not delivered.
  std::size_t read(unsigned char* out, std::size_t room);
  bool done() const { return remaining_ == 0; }
  InflateFault fault() const { return fault_; }

 private:
  struct Stream;
  void fail(InflateFault fault) {
    if (fault_ == InflateFault::None) fault_ = fault;
  }

  std::unique_ptr<Stream> stream_;
  ByteInput* input_ = nullptr;
  std::uint64_t remaining_ = 0;
  bool ended_ = false;
  InflateFault fault_ = InflateFault::None;
};

}  // namespace codecs
