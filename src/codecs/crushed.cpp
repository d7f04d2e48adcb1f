// The crushed decoder: one symbol at a time into a string, the string
// through the run expansion into the caller's area.
#include "codecs/crushed.h"

#include "codecs/lzw_string.h"

namespace codecs {

void CrushedDecoder::reset(ByteInput& input, std::uint64_t length) {
  model_.reset();
  bits_.reset(input);
  runs_.reset();
  pending_ = pendingEnd_ = stack_.data();
  previous_ = -1;
  left_ = length;
  ended_ = false;
  finished_ = length == 0;
  fault_ = CrushedFault::None;
}

bool CrushedDecoder::fail(CrushedFault fault) {
  fault_ = fault;
  finished_ = true;
  return false;
}

bool CrushedDecoder::step() {
  std::uint32_t value = 0;
  int symbol = 0;
  const int width = model_.width();
  if (model_.direct()) {
    if (!bits_.get(width, value)) return fail(CrushedFault::InputEnded);
    symbol = value < 256 ? static_cast<int>(value ^ 0xFF) : static_cast<int>(value);
  } else {
    if (!bits_.get(1, value)) return fail(CrushedFault::InputEnded);
    if (value != 0) {
      if (!bits_.get(width, value)) return fail(CrushedFault::InputEnded);
      symbol = CrushedModel::EndCode + static_cast<int>(value);
    } else {
      if (!bits_.get(8, value)) return fail(CrushedFault::InputEnded);
      symbol = static_cast<int>(value);
    }
  }
  if (symbol == CrushedModel::EndCode) {
    ended_ = true;
    return false;
  }
  const int nextFree = model_.nextFree();
  const bool justDefined = symbol == nextFree;
  if (symbol > nextFree || symbol >= CrushedModel::TableSize || (justDefined && previous_ < 0))
    return fail(CrushedFault::BadCode);

  // One walk down the chain refreshes the ages and lays out the string
  // (the string just defined ends with its own first byte, put last).
  unsigned char* const top = stack_.data() + StackBytes - (justDefined ? 1 : 0);
  unsigned char* const at =
      layOutString(model_, justDefined ? previous_ : symbol, CrushedModel::TableSize, stack_.data(), top,
                   [this](int entry) { model_.setAge(entry, CrushedModel::FreshAge); });
  if (at == nullptr) return fail(CrushedFault::StringLoop);
  const unsigned char first = *at;
  if (justDefined) *top = first;

  model_.noteSymbol(symbol > 255);
  if (previous_ >= 0) model_.store(model_.placeForEntry(), static_cast<std::uint16_t>(previous_), first);
  previous_ = symbol;
  model_.updateWidth();
  pending_ = at;
  pendingEnd_ = stack_.data() + StackBytes;
  return true;
}

std::size_t CrushedDecoder::read(unsigned char* out, std::size_t room) {
  if (finished_) return 0;
  if (room > left_) room = static_cast<std::size_t>(left_);
  unsigned char* at = out;
  unsigned char* const end = out + room;
  while (at != end) {
    runs_.expand(pending_, pendingEnd_, at, end);
    if (at == end) break;
    if (ended_ || !step()) {
      finished_ = true;
      break;
    }
  }
  const std::size_t count = static_cast<std::size_t>(at - out);
  left_ -= count;
  if (left_ == 0) finished_ = true;
  return count;
}

}  // namespace codecs
