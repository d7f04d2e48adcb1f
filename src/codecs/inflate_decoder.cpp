// Raw inflate through zlib (window bits -15: no zlib header, no Adler-32).
#include "codecs/inflate_decoder.h"

#include <algorithm>

#define ZLIB_CONST
#include <zlib.h>

namespace codecs {

struct InflateDecoder::Stream {
  // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's own
  // allocator.
  z_stream z{};
  bool ready = false;   // inflateInit2 succeeded
};

InflateDecoder::InflateDecoder() : stream_(std::make_unique<Stream>()) {
  // A failure here is only remembered; reset reports it as NoMemory.
  stream_->ready = inflateInit2(&stream_->z, -MAX_WBITS) == Z_OK;
}

InflateDecoder::~InflateDecoder() {
  if (stream_->ready) inflateEnd(&stream_->z);
}

void InflateDecoder::reset(ByteInput& input, std::uint64_t length) {
  input_ = &input;
  remaining_ = length;
  ended_ = false;
  fault_ = InflateFault::None;
  z_stream& z = stream_->z;
  z.next_in = nullptr;
  z.avail_in = 0;
  // inflateReset keeps the allocated state for reuse, and is not reached when the set-up failed.
  if (!stream_->ready || inflateReset(&z) != Z_OK) {
    fail(InflateFault::NoMemory);
  }
}

std::size_t InflateDecoder::read(unsigned char* out, std::size_t room) {
  z_stream& z = stream_->z;
  std::size_t written = 0;
  while (written < room && remaining_ != 0 && fault_ == InflateFault::None) {
    // Bytes are still owed at this point, so a finished stream is short of the stated length, even
    // if it finished in an earlier call.
    if (ended_) {
      fail(InflateFault::EndedShort);
      break;
    }
    // zlib is handed the window as it stands; what it takes is consumed.
    const bool more = input_->refill();
    // With the input spent, inflate is still called, since it may hold output it had no room to
    // write before.
    z.next_in = more ? input_->data() : nullptr;
    z.avail_in = more ? static_cast<uInt>(std::min<std::size_t>(input_->available(), 1u << 30)) : 0;
    const std::uint64_t want = std::min<std::uint64_t>(room - written, remaining_);
    z.next_out = out + written;
    // The cap keeps the count within uInt where size_t is wider; the loop serves the rest.
    z.avail_out = static_cast<uInt>(std::min<std::uint64_t>(want, 1u << 30));
    const uInt inBefore = z.avail_in;
    const uInt outBefore = z.avail_out;
    const int status = inflate(&z, Z_NO_FLUSH);
    if (more) input_->advance(inBefore - z.avail_in);
    const std::size_t made = outBefore - z.avail_out;
    written += made;
    remaining_ -= made;
    switch (status) {
      case Z_OK:
        break;
      case Z_STREAM_END:
        // Not a fault by itself: if this call also brought remaining_ to 0, the loop simply ends.
        ended_ = true;
        break;
      case Z_BUF_ERROR:
        // No progress was possible: with room to write, the input is spent.
        if (made == 0) fail(InflateFault::InputEnded);
        break;
      case Z_MEM_ERROR:
        fail(InflateFault::NoMemory);
        break;
      default:   // Z_DATA_ERROR, Z_NEED_DICT, Z_STREAM_ERROR
        fail(InflateFault::BadData);
        break;
    }
    // A pass with no input and no output must set a fault, or the loop would repeat it forever.
    if (!more && made == 0 && status == Z_OK) fail(InflateFault::InputEnded);
  }
  return written;
}

}  // namespace codecs
