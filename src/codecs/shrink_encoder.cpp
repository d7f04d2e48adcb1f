// ShrinkEncoder: ZIP method 1 data.
//
// The table follows the decoder's rules step for step: a new code takes the
// lowest free number, and a partial clear frees the codes that are no
// other's parent. The code defined right after a clear hangs from the
// string just sent even when the clear freed it; such a code means whatever
// that number comes to mean next, on both sides, because the encoder looks
// strings up by (parent code, byte) just as the decoder spells them. Only
// when it takes the freed number itself would it be its own parent: it is
// then defined but never looked up, so it is never sent.
#include "codecs/shrink_encoder.h"

#include "codecs/bit_writer.h"

namespace codecs {

namespace {

constexpr std::uint16_t Undefined = 0xFFFF;
constexpr int FirstFree = 257;

std::size_t slotHash(int parent, unsigned char byte) {
  return (static_cast<std::size_t>(parent) * 256 + byte) * 40503u;
}

}  // namespace

int ShrinkEncoder::find(int parent, unsigned char byte) const {
  for (std::size_t slot = slotHash(parent, byte) & (HashSlots - 1);; slot = (slot + 1) & (HashSlots - 1)) {
    const int code = slots_[slot];
    if (code == 0) return -1;
    if (parent_[code] == parent && final_[code] == byte) return code;
  }
}

void ShrinkEncoder::define(int parent, unsigned char byte) {
  if (nextFree_ >= Codes) return;
  const int code = nextFree_;
  parent_[code] = static_cast<std::uint16_t>(parent);
  final_[code] = byte;
  if (parent != code) {
    std::size_t slot = slotHash(parent, byte) & (HashSlots - 1);
    while (slots_[slot] != 0) slot = (slot + 1) & (HashSlots - 1);
    slots_[slot] = static_cast<std::uint16_t>(code);
  }
  while (nextFree_ < Codes && parent_[nextFree_] != Undefined) ++nextFree_;
}

void ShrinkEncoder::partialClear() {
  marks_.fill(0);
  for (int code = FirstFree; code < Codes; ++code)
    if (parent_[code] != Undefined && parent_[code] >= FirstFree) marks_[parent_[code]] = 1;
  for (int code = FirstFree; code < Codes; ++code)
    if (marks_[code] == 0) parent_[code] = Undefined;
  rehash();
  nextFree_ = FirstFree;
  while (nextFree_ < Codes && parent_[nextFree_] != Undefined) ++nextFree_;
}

void ShrinkEncoder::rehash() {
  slots_.fill(0);
  for (int code = FirstFree; code < Codes; ++code) {
    if (parent_[code] == Undefined || parent_[code] == code) continue;
    std::size_t slot = slotHash(parent_[code], final_[code]) & (HashSlots - 1);
    while (slots_[slot] != 0) slot = (slot + 1) & (HashSlots - 1);
    slots_[slot] = static_cast<std::uint16_t>(code);
  }
}

void ShrinkEncoder::encode(std::span<const unsigned char> data, std::vector<unsigned char>& out,
                           ShrinkOptions options) {
  parent_.fill(Undefined);
  slots_.fill(0);
  nextFree_ = FirstFree;
  if (data.empty()) return;
  BitWriter<BitOrder::LsbFirst> bits(out);
  int codeSize = 9;
  auto emit = [&](int code) {
    while (code >= (1 << codeSize)) {
      bits.put(256, codeSize);
      bits.put(1, codeSize);
      ++codeSize;
    }
    bits.put(static_cast<std::uint32_t>(code), codeSize);
  };
  std::size_t sinceClear = 0;
  int string = data[0];
  for (std::size_t i = 1; i < data.size(); ++i) {
    const unsigned char byte = data[i];
    const int longer = find(string, byte);
    if (longer >= 0) {
      string = longer;
      continue;
    }
    emit(string);
    ++sinceClear;
    const bool wanted = (options.clearWhenFull && nextFree_ >= Codes) ||
                        (options.clearEvery != 0 && sinceClear >= options.clearEvery);
    if (wanted) {
      bits.put(256, codeSize);
      bits.put(2, codeSize);
      partialClear();
      sinceClear = 0;
    }
    define(string, byte);
    string = byte;
  }
  emit(string);
}

}  // namespace codecs
