// The decoders of each archive method over the member's packed bytes, and
// the run-length stage that methods 3, 6, 7 and 8 put on top of theirs.
#include "arc/member_source.h"

#include <algorithm>

#include "console/console.h"
#include "console/errors.h"

void MemberReader::open(ZoomedArchive& archive, TransferBuffer& transfer, const FileEntry& entry) {
  const MemberList& list = archive.members;
  const bool stored = list.kind == ArchiveKind::Zip || list.kind == ArchiveKind::Lzh;
  open(archive, transfer, list.kind, entry.method, stored ? list.stored[entry.member % ArcMaxMembers].flags : 0);
}

void MemberReader::open(ZoomedArchive& archive, TransferBuffer& transfer, ArchiveKind kind, int method,
                        std::uint16_t flags) {
  const MemberMethod& entry = memberMethod(kind, method);
  const std::uint32_t memberLength = archive.memberLength;
  decoding_ = entry.decoding;
  reported_ = false;
  fault_ = MemberFault::None;
  packed_.reset();
  packed_.emplace(transfer, &archive.memberSize);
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
    case Decoding::Shrunk:
      shrunk_.reset(packed, memberLength);
      break;
    case Decoding::Reduced:
      reduced_.reset(packed, memberLength, entry.variant);
      break;
    case Decoding::Imploded:   // flag bit 1: the 8 KB window; bit 2: three tables
      imploded_.reset(packed, memberLength, (flags & 2) != 0, (flags & 4) != 0);
      break;
    case Decoding::Inflated:
      inflated_.reset(packed, memberLength);
      break;
    case Decoding::Lh1:
      lh1_.reset(packed, memberLength);
      break;
    case Decoding::LhStatic:
      lhStatic_.reset(packed, memberLength, static_cast<codecs::LhMethod>(entry.variant));
      break;
    case Decoding::Stored:
      break;
    case Decoding::None:
      left_ = 0;
      break;
  }
}

std::optional<std::size_t> MemberReader::readFilled(unsigned char* out, std::size_t room) {
  switch (decoding_) {
    case Decoding::Squeezed:
      return squeezed_.read(out, room);
    case Decoding::Crushed:
      return crushed_.read(out, room);
    case Decoding::Distilled:
      return distilled_.read(out, room);
    case Decoding::Shrunk:
      return shrunk_.read(out, room);
    case Decoding::Reduced:
      return reduced_.read(out, room);
    case Decoding::Imploded:
      return imploded_.read(out, room);
    case Decoding::Inflated:
      return inflated_.read(out, room);
    case Decoding::Lh1:
      return lh1_.read(out, room);
    case Decoding::LhStatic:
      return lhStatic_.read(out, room);
    default:
      return std::nullopt;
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
    case Decoding::None:
      break;
    default:
      // The other decoders fill regions only: a staged region, a byte at a
      // time. None gives more than the member's length, so the staged bytes
      // are the member's own.
      if (filledNext_ == filledEnd_) {
        const std::size_t got = readFilled(staged_.data(), staged_.size()).value_or(0);
        filledNext_ = staged_.data();
        filledEnd_ = filledNext_ + got;
      }
      if (filledNext_ != filledEnd_) byte = *filledNext_++;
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
  const std::optional<std::size_t> filled = readFilled(out, room);
  std::size_t got = 0;
  if (!filled) {   // a byte-wise decoding: next counts its bytes down
    for (unsigned byte = next(); byte <= 255; byte = got < room ? next() : EndMark)
      out[got++] = static_cast<unsigned char>(byte);
    return got;
  }
  got = *filled;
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
  // A damaged string is answered at once, before the block is used.
  if (got < room) reportFault();
  return got;
}

void MemberReader::reportFault() {
  if (reported_) return;
  reported_ = true;
  if (decoding_ == Decoding::StaticLzw || decoding_ == Decoding::StaticLzwRuns) {
    if (staticLzw_.fault() == codecs::StaticLzwFault::StringTooLong) fault_ = MemberFault::StringTooLong;
  } else if (decoding_ == Decoding::DynamicLzw || decoding_ == Decoding::DynamicLzwRuns) {
    switch (dynamicLzw_.fault()) {
      case codecs::DynamicLzwFault::StringTooLong:
        fault_ = MemberFault::StringTooLong;
        break;
      case codecs::DynamicLzwFault::WidthByte:
        warn(Message::PackedWithBits, dynamicLzw_.widthFound(), codecs::DynamicLzwDecoder::Method8Width);
        break;
      case codecs::DynamicLzwFault::None:
        break;
    }
  }
  // The faults of the decoders that fill regions end the member short: its
  // CRC tells.
}

bool memberRefused(const MemberList& list, const FileEntry& entry) {
  // ARC members of an unknown method decode to no bytes, as they always
  // have; ZIP and LZH headers give every member's size, so theirs are said.
  if (list.kind != ArchiveKind::Zip && list.kind != ArchiveKind::Lzh) return false;
  const StoredMember& member = list.stored[entry.member % ArcMaxMembers];
  if (member.encrypted) {
    consolePrint("\a\nMember is encrypted: can't extract it without its password.\n");
    return true;
  }
  if (!methodKnown(list.kind, member.method)) {
    // ZIP numbers its methods; LZH names them.
    if (list.kind == ArchiveKind::Lzh)
      consolePrint("\a\nSorry, I don't know how to deal with this method (%s)\n",
                   nameForScreen(member.methodId).c_str());
    else
      warn(Message::UnknownVersion, static_cast<int>(member.method));
    return true;
  }
  return false;
}
