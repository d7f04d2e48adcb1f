// The decoders of each archive method over the member's packed bytes, and
// the run-length stage that methods 3, 6, 7 and 8 put on top of theirs.
#include "arc/member_source.h"

#include <algorithm>

#include "console/errors.h"

void MemberReader::open(int method) {
  decoding_ = memberMethod(method).decoding;
  reported_ = false;
  packed_.reset();
  packed_.emplace(&memberSize);
  codecs::ByteInput& packed = packed_->input();
  decoded_.setWindow(nullptr, 0);
  filledNext_ = filledEnd_ = nullptr;
  left_ = memberLength;
  switch (decoding_) {
    case Decoding::Runs:
      runs_.reset(packed);
      break;
    case Decoding::Squeezed:   // while zoomed the data begins with the node count and table
      if (squeezed_.openMember(packed) != codecs::SqOpenFault::None) left_ = 0;
      break;
    case Decoding::StaticLzw:   // the method tells the decoder its hash
      staticLzw_.reset(method, packed);
      break;
    case Decoding::StaticLzwRuns:
      staticLzw_.reset(method, packed);
      runs_.reset(decoded_);
      break;
    case Decoding::DynamicLzwRuns:
      dynamicLzw_.reset(method, packed);
      runs_.reset(decoded_);
      break;
    case Decoding::DynamicLzw:
      dynamicLzw_.reset(method, packed);
      break;
    case Decoding::Crushed:
      crushed_.reset(packed, memberLength);
      break;
    case Decoding::Distilled:
      distilled_.reset(packed, memberLength);
      break;
    case Decoding::Stored:
      break;
    case Decoding::None:
      left_ = 0;
      break;
  }
}

bool MemberReader::refillDecoded(void* context, codecs::ByteInput& input) {
  auto& self = *static_cast<MemberReader*>(context);
  const std::size_t got = self.decoding_ == Decoding::DynamicLzwRuns
                              ? self.dynamicLzw_.read(self.staged_.data(), self.staged_.size())
                              : self.staticLzw_.read(self.staged_.data(), self.staged_.size());
  input.setWindow(self.staged_.data(), got);
  return got != 0;
}

unsigned MemberReader::next() {
  if (left_ == 0) return EndMark;
  unsigned byte = EndMark;
  switch (decoding_) {
    case Decoding::Stored:
      byte = packed_->input().get();
      break;
    case Decoding::Runs:
    case Decoding::StaticLzwRuns:
    case Decoding::DynamicLzwRuns:
      byte = runs_.get();
      break;
    case Decoding::Squeezed:
      byte = squeezed_.get();
      break;
    case Decoding::StaticLzw:
      byte = staticLzw_.get();
      break;
    case Decoding::DynamicLzw:
      byte = dynamicLzw_.get();
      break;
    case Decoding::Crushed:
    case Decoding::Distilled:
      // These decoders fill regions only: a staged region, a byte at a time.
      if (filledNext_ == filledEnd_) {
        const std::size_t got = decoding_ == Decoding::Crushed ? crushed_.read(staged_.data(), staged_.size())
                                                               : distilled_.read(staged_.data(), staged_.size());
        filledNext_ = staged_.data();
        filledEnd_ = filledNext_ + got;
      }
      if (filledNext_ != filledEnd_) byte = *filledNext_++;
      break;
    case Decoding::None:
      break;
  }
  if (byte > 255) {
    left_ = 0;
    reportFault();
    return EndMark;
  }
  --left_;
  return byte;
}

std::size_t MemberReader::fill(unsigned char* out, std::size_t room) {
  room = std::min<std::size_t>(room, left_);
  if (room == 0) return 0;
  std::size_t got = 0;
  switch (decoding_) {
    case Decoding::Squeezed:
      got = squeezed_.read(out, room);
      break;
    case Decoding::Crushed:
      got = crushed_.read(out, room);
      break;
    case Decoding::Distilled:
      got = distilled_.read(out, room);
      break;
    default:   // a byte-wise decoding: next counts its bytes down
      for (unsigned byte = next(); byte <= 255; byte = got < room ? next() : EndMark)
        out[got++] = static_cast<unsigned char>(byte);
      return got;
  }
  left_ = got < room ? 0 : left_ - static_cast<std::uint32_t>(got);
  return got;
}

std::size_t MemberReader::lzwFillAt(unsigned char* area, std::size_t offset, std::size_t room) {
  // Squashed members stop at their length; crunched ones are cut after
  // their runs are expanded, by the caller.
  if (decoding_ == Decoding::DynamicLzw) room = std::min<std::size_t>(room, left_);
  if (room == 0) return 0;
  const std::size_t got = dynamicLzw_.fillAt(area, offset, room);
  if (decoding_ == Decoding::DynamicLzw) left_ -= static_cast<std::uint32_t>(got);
  // A damaged string abandons at once, before the block is used.
  if (got < room) reportFault();
  return got;
}

void MemberReader::reportFault() {
  if (reported_) return;
  reported_ = true;
  if (decoding_ == Decoding::StaticLzw || decoding_ == Decoding::StaticLzwRuns) {
    if (staticLzw_.fault() == codecs::StaticLzwFault::StringTooLong)
      abandon(Message::NotEnoughMemory);
  } else if (decoding_ == Decoding::DynamicLzw || decoding_ == Decoding::DynamicLzwRuns) {
    switch (dynamicLzw_.fault()) {
      case codecs::DynamicLzwFault::StringTooLong:
        abandon(Message::NotEnoughMemory);
        break;
      case codecs::DynamicLzwFault::WidthByte:
        warn(Message::PackedWithBits, dynamicLzw_.widthFound(), codecs::DynamicLzwDecoder::Method8Width);
        break;
      case codecs::DynamicLzwFault::None:
        break;
    }
  }
  // Crushed and distilled faults end the member short: its CRC tells.
}
