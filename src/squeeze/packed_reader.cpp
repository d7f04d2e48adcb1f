// Picking the decoder of a packed file by its first two bytes, and the
// names and date its header gives.
#include "squeeze/packed_reader.h"

#include <limits>
#include <span>

#include "console/errors.h"
#include "squeeze/unsqueeze_decoder.h"

namespace {

constexpr unsigned char PackedMagic = 0x76;
constexpr unsigned char SqueezedMark = 0xFF;

// The original length is kept nowhere: the output is bounded only by the
// end code.
constexpr std::uint64_t NoLimit = std::numeric_limits<std::uint64_t>::max();

std::optional<DosStamp> dosStamp(const codecs::PackedDate& date) {
  // A DOS directory entry holds the years 1980 to 2107 only.
  if (!date.present || date.year < 1980 || date.year > 2107) return std::nullopt;
  DosStamp stamp;
  stamp.date = static_cast<std::uint16_t>(((date.year - 1980) << 9) | (date.month << 5) | date.day);
  stamp.time = static_cast<std::uint16_t>((date.hour << 11) | (date.minute << 5));
  return stamp;
}

}  // namespace

PackedForm PackedReader::open(codecs::ByteInput& input) {
  form_ = PackedForm::None;
  blockNext_ = blockEnd_ = 0;
  // The header of every form lies within the first window: a window is
  // short only at the end of the file.
  if (!input.refill() || input.available() < 2 || input.data()[0] != PackedMagic) return form_;
  if (input.data()[1] == SqueezedMark) {
    squeezed_ = std::make_unique<codecs::SqDecoder>();
    if (squeezed_->openFile(input) == codecs::SqOpenFault::None) form_ = PackedForm::Squeezed;
    return form_;
  }
  const std::span<const unsigned char> head(input.data(), input.available());
  const codecs::PackedHeaderFault fault = codecs::parsePackedHeader(head, header_);
  if (fault == codecs::PackedHeaderFault::UnknownAlgorithm) {
    warn(Message::UnknownVersion, static_cast<int>(header_.significantRevision));
    return form_;
  }
  if (fault != codecs::PackedHeaderFault::None) return form_;
  input.advance(header_.dataOffset);
  if (header_.kind == codecs::PackedKind::Crunched) {
    crunched_ = std::make_unique<codecs::CrunchDecoder>();
    crunched_->reset(input, header_, NoLimit);
    form_ = PackedForm::Crunched;
  } else {
    crlzh_ = std::make_unique<codecs::CrLzhDecoder>();
    crlzh_->reset(input, header_, NoLimit);
    form_ = PackedForm::CrLzh;
  }
  return form_;
}

std::string_view PackedReader::storedName() const {
  if (form_ == PackedForm::Squeezed) return squeezed_->storedName();
  return header_.nameView();
}

std::string_view PackedReader::writtenName() const {
  if (form_ == PackedForm::Squeezed) return storedNameTail(squeezed_->storedName());
  return header_.nameView();
}

std::string PackedReader::hostName() const {
  if (form_ == PackedForm::Squeezed) return storedFileName(squeezed_->storedName());
  // A CP/M name holds no path: a '/' in it (NEWS1/87.LTR) is a byte of the
  // name, cleaned like any other.
  return hostFileName(header_.nameView());
}

std::optional<DosStamp> PackedReader::stamp() const {
  if (form_ != PackedForm::Crunched && form_ != PackedForm::CrLzh) return std::nullopt;
  if (auto changed = dosStamp(header_.modified)) return changed;
  return dosStamp(header_.created);
}

std::size_t PackedReader::read(unsigned char* out, std::size_t room) {
  switch (form_) {
    case PackedForm::Squeezed: return squeezed_->read(out, room);
    case PackedForm::Crunched: return crunched_->read(out, room);
    case PackedForm::CrLzh: return crlzh_->read(out, room);
    case PackedForm::None: break;
  }
  return 0;
}

unsigned PackedReader::get() {
  if (form_ == PackedForm::Squeezed) return squeezed_->get();
  if (blockNext_ == blockEnd_) {
    blockNext_ = 0;
    blockEnd_ = read(block_.data(), block_.size());
    if (blockEnd_ == 0) return codecs::EndOfInput;
  }
  return block_[blockNext_++];
}

PackedEnd PackedReader::end() const {
  if (form_ == PackedForm::Crunched) {
    switch (crunched_->fault()) {
      case codecs::CrunchFault::None: return PackedEnd::Whole;
      case codecs::CrunchFault::BadChecksum: return PackedEnd::BadChecksum;
      default: return PackedEnd::Damaged;
    }
  }
  if (form_ == PackedForm::CrLzh) {
    switch (crlzh_->fault()) {
      case codecs::CrLzhFault::None: return PackedEnd::Whole;
      case codecs::CrLzhFault::BadChecksum: return PackedEnd::BadChecksum;
      default: return PackedEnd::Damaged;
    }
  }
  // A squeezed file's checksum is summed by its copy.
  return PackedEnd::Whole;
}
