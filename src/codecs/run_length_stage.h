// RunLengthStage: the 0x90 run expansion under crushed members and crunched
// files, fed with the bytes an LZW stage produces.
//
// A byte other than 0x90 is passed on and remembered; 0x90 0 is one 0x90
// and leaves the remembered byte as it was; 0x90 n (1 to 255) adds n - 1
// copies of the remembered byte. The remembered byte starts as 0, and a
// marker at the end of one string takes its count from the next string, so
// the stage lasts for the whole member, across table resets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace codecs {

class RunLengthStage {
 public:
  static constexpr unsigned char Marker = 0x90;

  void reset() {
    last_ = 0;
    marker_ = false;
    owed_ = 0;
  }
  // No copies of a run are waiting for room.
  bool idle() const { return owed_ == 0; }

  // Expands [in, inEnd) into [out, outEnd), moving both on; stops when the
  // input is used up or the output is full.
  void expand(const unsigned char*& in, const unsigned char* inEnd, unsigned char*& out, unsigned char* outEnd) {
    for (;;) {
      if (owed_ != 0) {
        std::size_t count = static_cast<std::size_t>(outEnd - out);
        if (count > owed_) count = owed_;
        std::memset(out, last_, count);
        out += count;
        owed_ -= static_cast<unsigned>(count);
        if (owed_ != 0) return;
      }
      if (marker_) {
        if (in == inEnd || out == outEnd) return;
        marker_ = false;
        const unsigned char count = *in++;
        if (count == 0)
          *out++ = Marker;
        else
          owed_ = count - 1u;
        continue;
      }
      // The plain bytes between markers, the common case, go straight over.
      std::size_t count = static_cast<std::size_t>(inEnd - in);
      if (count > static_cast<std::size_t>(outEnd - out)) count = static_cast<std::size_t>(outEnd - out);
      std::size_t plain = 0;
      if (count <= ShortRun) {
        // Most strings of an LZW stage are a few bytes: a plain loop costs
        // less than the two calls.
        while (plain < count && in[plain] != Marker) {
          out[plain] = in[plain];
          ++plain;
        }
      } else {
        const void* marker = std::memchr(in, Marker, count);
        plain = marker == nullptr ? count : static_cast<std::size_t>(static_cast<const unsigned char*>(marker) - in);
        std::memcpy(out, in, plain);
      }
      if (plain != 0) {
        last_ = in[plain - 1];
        in += plain;
        out += plain;
      }
      if (in == inEnd || out == outEnd) return;
      ++in;
      marker_ = true;
    }
  }

 private:
  static constexpr std::size_t ShortRun = 16;

  unsigned char last_ = 0;
  bool marker_ = false;
  unsigned owed_ = 0;
};

}  // namespace codecs
