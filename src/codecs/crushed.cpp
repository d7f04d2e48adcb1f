// The crushed decoder: one symbol at a time into a string, the string
// through the run expansion into the caller's area.
#include "codecs/crushed.h"

#include "codecs/lzw_string.h"

namespace codecs {

void CrushedDecoder::reset(ByteInput& input, std::uint64_t length) {
  model_.reset();
  bits_.reset(input);
  runs_.reset();
  pending_ = stack_.data() + StackBytes;
  previous_ = -1;
  left_ = length;
  ended_ = false;
  finished_ = length == 0;
  fault_ = CrushedFault::None;
}

const unsigned char* CrushedDecoder::stop(CrushedFault fault) {
  fault_ = fault;
  finished_ = true;
  return nullptr;
}

inline const unsigned char* CrushedDecoder::step(LsbBitReader& bits) {
  int symbol = 0;
  const int width = model_.width();
  // The flag and the code after it are taken as one.
  bits.need(1 + CrushedModel::MaxWidth);
  if (model_.direct()) {
    if (bits.count() < width) return stop(CrushedFault::InputEnded);
    const std::uint32_t value = bits.peek(width);
    bits.drop(width);
    symbol = value < 256 ? static_cast<int>(value ^ 0xFF) : static_cast<int>(value);
  } else {
    if (bits.count() < 1) return stop(CrushedFault::InputEnded);
    const bool string = bits.peek(1) != 0;
    const int length = 1 + (string ? width : 8);
    if (bits.count() < length) return stop(CrushedFault::InputEnded);
    const std::uint32_t value = bits.peek(length) >> 1;
    bits.drop(length);
    symbol = string ? CrushedModel::EndCode + static_cast<int>(value) : static_cast<int>(value);
  }
  if (symbol == CrushedModel::EndCode) {
    ended_ = true;
    return nullptr;
  }
  const int nextFree = model_.nextFree();
  const bool justDefined = symbol == nextFree;
  if (symbol > nextFree || symbol >= CrushedModel::TableSize || (justDefined && previous_ < 0))
    return stop(CrushedFault::BadCode);

  unsigned char* const top = stack_.data() + StackBytes - (justDefined ? 1 : 0);
  unsigned char* at = top - 1;
  if (symbol < 256) {
    // A byte is its own string, and the bytes' ages are never scanned (the
    // scan keeps to the entries), so there is nothing to walk.
    *at = static_cast<unsigned char>(symbol);
  } else {
    // One walk down the chain refreshes the ages and lays out the string
    // (the string just defined ends with its own first byte, put last).
    at = layOutString(model_, justDefined ? previous_ : symbol, CrushedModel::TableSize, stack_.data(), top,
                      [this](int entry) { model_.setAge(entry, CrushedModel::FreshAge); });
    if (at == nullptr) return stop(CrushedFault::StringLoop);
  }
  const unsigned char first = *at;
  if (justDefined) *top = first;

  model_.noteSymbol(symbol > 255);
  if (previous_ >= 0) model_.store(model_.placeForEntry(), static_cast<std::uint16_t>(previous_), first);
  previous_ = symbol;
  model_.updateWidth();
  return at;
}

std::size_t CrushedDecoder::read(unsigned char* out, std::size_t room) {
  if (finished_) return 0;
  if (room > left_) room = static_cast<std::size_t>(left_);
  unsigned char* at = out;
  unsigned char* const end = out + room;
  // The reader, the run stage and the string in locals for the loop: the
  // bytes stored into the output could otherwise be taken to change them,
  // and cost a reload each.
  LsbBitReader bits = bits_;
  RunLengthStage runs = runs_;
  const unsigned char* pending = pending_;
  const unsigned char* const stringEnd = stack_.data() + StackBytes;
  while (at != end) {
    runs.expand(pending, stringEnd, at, end);
    if (at == end) break;
    const unsigned char* const next = ended_ ? nullptr : step(bits);
    if (next == nullptr) {
      finished_ = true;
      break;
    }
    pending = next;
  }
  bits_ = bits;
  runs_ = runs;
  pending_ = pending;
  const std::size_t count = static_cast<std::size_t>(at - out);
  left_ -= count;
  if (left_ == 0) finished_ = true;
  return count;
}

}  // namespace codecs
