// The run-length stage of the squeeze encoder, a symbol at a time.
#include "codecs/sq_encoder.h"

namespace codecs {

namespace {

constexpr int LongestRun = 255;

}  // namespace

void RunEncoder::reset(ByteInput& input) {
  input_ = &input;
  state_ = State::Start;
  last_ = EndOfSource;
  count_ = 0;
  next_ = EndOfSource;
  checksum_ = 0;
}

void RunEncoder::end(std::uint16_t checksum) {
  state_ = State::AfterByte;
  last_ = EndOfSource;
  next_ = EndOfSource;
  checksum_ = checksum;
}

int RunEncoder::readSourceByte() {
  const unsigned byte = input_->get();
  if (byte > 255) return EndOfSource;
  checksum_ = static_cast<std::uint16_t>(checksum_ + byte);
  return static_cast<int>(byte);
}

int RunEncoder::next() {
  switch (state_) {
    case State::Start:
      next_ = readSourceByte();
      state_ = State::AfterByte;
      last_ = next_;
      return next_;

    case State::AfterByte: {
      // The byte after a literal 0x90 is its 0x00, never a run of 0x90.
      const int last = last_;
      if (last == RepeatMarker) {
        state_ = State::Start;
        return 0;
      }
      if (last == EndOfSource) return EndOfSource;
      // The count is kept in locals: the reader's stores do not then force
      // the encoder's state back to memory for every byte.
      std::uint16_t checksum = checksum_;
      ByteInput& input = *input_;
      auto readCounted = [&checksum, &input]() {
        unsigned byte = input.get();
        if (byte > 255) return EndOfSource;
        checksum = static_cast<std::uint16_t>(checksum + byte);
        return static_cast<int>(byte);
      };
      int k = 1;
      int next = readCounted();
      while (next == last && k < LongestRun) {
        ++k;
        next = readCounted();
      }
      checksum_ = checksum;
      next_ = next;
      if (k == 1) {
        last_ = next;
        return next;
      }
      if (k == 2) {
        state_ = State::PendingByte;
        return last;
      }
      count_ = k;
      state_ = State::PendingCount;
      return RepeatMarker;
    }

    case State::PendingByte:
      state_ = State::AfterByte;
      last_ = next_;
      return next_;

    case State::PendingCount:
      state_ = State::PendingByte;
      return count_;
  }
  return EndOfSource;   // not reached: every state is handled above
}

}  // namespace codecs
