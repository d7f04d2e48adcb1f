// The decoders of each archive method over the member's packed bytes, and
// the run-length stage that methods 3, 6, 7 and 8 put on top of theirs.
#include "arc/member_source.h"

#include "console/errors.h"

void MemberReader::open(int method) {
  method_ = method >= 1 && method <= ArcHighestMethod ? method : 0;
  reported_ = false;
  packed_.reset();
  packed_.emplace(&memberSize);
  codecs::ByteInput& packed = packed_->input();
  decoded_.setWindow(nullptr, 0);
  switch (method_) {
    case 3:   // packed
      runs_.reset(packed);
      break;
    case 4:   // squeezed: while zoomed the data begins with the node count and table
      squeezedLeft_ = squeezed_.openMember(packed) == codecs::SqOpenFault::None ? memberLength : 0;
      break;
    case 5:   // crunched, old hash
      staticLzw_.reset(method_, packed);
      break;
    case 6:   // packed and crunched, old hash
    case 7:   // packed and crunched, new hash
      staticLzw_.reset(method_, packed);
      runs_.reset(decoded_);
      break;
    case 8:   // packed and crunched, 9 to 12 bits
      dynamicLzw_.reset(method_, packed);
      runs_.reset(decoded_);
      break;
    case 9:   // squashed, 9 to 13 bits
      dynamicLzw_.reset(method_, packed);
      break;
    default:  // 1, 2 stored; 0 never a member
      break;
  }
}

bool MemberReader::refillDecoded(void* context, codecs::ByteInput& input) {
  auto& self = *static_cast<MemberReader*>(context);
  const std::size_t got = self.method_ == 8 ? self.dynamicLzw_.read(self.staged_.data(), self.staged_.size())
                                            : self.staticLzw_.read(self.staged_.data(), self.staged_.size());
  input.setWindow(self.staged_.data(), got);
  return got != 0;
}

unsigned MemberReader::next() {
  unsigned byte = EndMark;
  switch (method_) {
    case 1:
    case 2:
      byte = packed_->input().get();
      break;
    case 3:
    case 6:
    case 7:
    case 8:
      byte = runs_.get();
      break;
    case 4:
      if (squeezedLeft_ == 0) break;
      byte = squeezed_.get();
      if (byte > 255) {
        squeezedLeft_ = 0;
        break;
      }
      --squeezedLeft_;
      break;
    case 5:
      byte = staticLzw_.get();
      break;
    case 9:
      byte = dynamicLzw_.get();
      break;
    default:
      break;
  }
  if (byte > 255) {
    reportFault();
    return EndMark;
  }
  return byte;
}

std::size_t MemberReader::squeezedFill(unsigned char* out, std::size_t room) {
  if (room > squeezedLeft_) room = squeezedLeft_;
  if (room == 0) return 0;
  const std::size_t got = squeezed_.read(out, room);
  squeezedLeft_ = got < room ? 0 : squeezedLeft_ - static_cast<std::uint32_t>(got);
  return got;
}

std::size_t MemberReader::lzwFillAt(unsigned char* area, std::size_t offset, std::size_t room) {
  const std::size_t got = dynamicLzw_.fillAt(area, offset, room);
  // A damaged string abandons at once, before the block is used.
  if (got < room) reportFault();
  return got;
}

void MemberReader::reportFault() {
  if (reported_) return;
  reported_ = true;
  if (method_ == 5 || method_ == 6 || method_ == 7) {
    if (staticLzw_.fault() == codecs::StaticLzwFault::StringTooLong)
      abandon(Message::NotEnoughMemory);
  } else if (method_ == 8 || method_ == 9) {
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
}
