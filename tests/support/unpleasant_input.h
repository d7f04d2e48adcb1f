// Inputs for the codec tests: the bytes in memory either whole (one window,
// no refill) or through a deliberately unpleasant ByteInput, which hands
// them out in short windows of varying size (1 to 9 bytes, now and then
// up to 300), each copied into a buffer of its own whose bytes before and
// after the window are guard bytes. A codec that keeps a pointer into an
// old window, reads past the one it has, or counts on a refill delivering
// as much as the last one then gives other bytes than the whole input.
#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/byte_input.h"

namespace testsupport {

enum class Feed { Whole, Unpleasant };
inline constexpr Feed BothFeeds[] = {Feed::Whole, Feed::Unpleasant};

inline const char* feedName(Feed feed) { return feed == Feed::Whole ? "whole" : "unpleasant"; }

class MemoryInput {
 public:
  static constexpr unsigned char Guard = 0xA5;
  static constexpr std::size_t GuardBytes = 32;

  MemoryInput(std::string_view bytes, Feed feed, unsigned seed = 7)
      : bytes_(bytes), whole_(feed == Feed::Whole), random_(seed), input_(refill, this) {
    if (whole_) input_.setWindow(reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size());
  }
  MemoryInput(const MemoryInput&) = delete;
  MemoryInput& operator=(const MemoryInput&) = delete;

  codecs::ByteInput& input() { return input_; }
  // The bytes the codec has taken so far.
  std::size_t taken() const {
    return (whole_ ? bytes_.size() : position_) - input_.available();
  }
  std::size_t refills() const { return refills_; }
  // The times the codec asked for more after the input had ended (with the
  // whole input, once its window was used up).
  std::size_t endsAnswered() const { return endsAnswered_; }

 private:

  static bool refill(void* context, codecs::ByteInput& input) {
    auto& self = *static_cast<MemoryInput*>(context);
    ++self.refills_;
    if (self.whole_ || self.position_ >= self.bytes_.size()) {
      ++self.endsAnswered_;
      return false;
    }
    std::size_t size = 1 + self.random_() % 9;
    if (self.random_() % 16 == 0) size = 1 + self.random_() % 300;
    if (size > self.bytes_.size() - self.position_) size = self.bytes_.size() - self.position_;
    // A fresh buffer each time, so that the old window's bytes are gone.
    std::vector<unsigned char> buffer(GuardBytes + size + GuardBytes, Guard);
    for (std::size_t i = 0; i < size; ++i)
      buffer[GuardBytes + i] = static_cast<unsigned char>(self.bytes_[self.position_ + i]);
    self.windowBuffer_.swap(buffer);
    std::fill(buffer.begin(), buffer.end(), Guard);
    self.position_ += size;
    input.setWindow(self.windowBuffer_.data() + GuardBytes, size);
    return true;
  }

  std::string bytes_;
  bool whole_;
  std::mt19937 random_;
  std::vector<unsigned char> windowBuffer_;
  std::size_t position_ = 0;
  std::size_t refills_ = 0;
  std::size_t endsAnswered_ = 0;
  codecs::ByteInput input_;
};

// Reads a codec's get() until it answers above 255 (at most limit bytes, so
// a broken one cannot hang).
template <class Next>
std::string drain(Next next, std::size_t limit = 1 << 24) {
  std::string out;
  for (unsigned byte = next(); byte <= 255 && out.size() < limit; byte = next()) out += static_cast<char>(byte);
  return out;
}

}  // namespace testsupport
