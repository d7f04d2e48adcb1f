/*
 * Packs bytes into a crushed stream: runs first, then the longest usable string at each position,
 * sent as one symbol. The model is the table a decoder would build, and child is an index over it,
 * searched by parent and byte. Each round picks a symbol, sends it at the model's present width
 * and mode, and only then updates the model in the order CrushedDecoder::step uses, since the
 * decoder must reach the same state before the next symbol.
 */
#include "codecs/crushed_encoder.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "codecs/bit_writer.h"
#include "codecs/crushed_model.h"
#include "codecs/run_length_pack.h"

namespace codecs {

namespace {

constexpr std::uint16_t NoChild = 0xFFFF;

// Whether the symbol can be sent at the model's present width and mode.
bool fits(const CrushedModel& model, int symbol) {
  // Direct mode sends a string's whole symbol, flagged mode its offset from EndCode, so at width 9
  // the highest is 511 direct but EndCode + 511 flagged.
  const std::uint32_t span = std::uint32_t{1} << model.width();
  if (symbol < 256) return !model.direct() || model.width() >= 8;
  if (model.direct()) return static_cast<std::uint32_t>(symbol) < span;
  return static_cast<std::uint32_t>(symbol - CrushedModel::EndCode) < span;
}

void send(const CrushedModel& model, LsbBitWriter& bits, int symbol) {
  if (model.direct()) {
    // Only the low eight bits are inverted, so a byte stays below 256 and apart from the strings:
    // 41 goes out as BE.
    bits.put(symbol < 256 ? static_cast<std::uint32_t>(symbol ^ 0xFF) : static_cast<std::uint32_t>(symbol),
             model.width());
  } else if (symbol < 256) {
    bits.put(0, 1);
    bits.put(static_cast<std::uint32_t>(symbol), 8);
  } else {
    bits.put(1, 1);
    bits.put(static_cast<std::uint32_t>(symbol - CrushedModel::EndCode), model.width());
  }
}

}  // namespace

std::vector<unsigned char> crushBytes(std::span<const unsigned char> raw) {
  const std::vector<unsigned char> data = packRuns(raw);
  std::vector<unsigned char> out;
  LsbBitWriter bits(out);
  auto model = std::make_unique<CrushedModel>();
  model->reset();
  // The entry for (parent, byte), as the dictionary the packer searches.
  std::unordered_map<std::uint32_t, std::uint16_t> child;
  child.reserve(2 * CrushedModel::TableSize);
  // The key holds the parent's number, not its string. When a place is reused, entries built on it
  // spell its new string plus their own byte, as a walk down the predecessors does.
  const auto key = [](int parent, unsigned char byte) { return static_cast<std::uint32_t>(parent) << 8 | byte; };
  const auto childOf = [&](int parent, unsigned char byte) {
    const auto found = child.find(key(parent, byte));
    return found == child.end() ? NoChild : found->second;
  };

  int previous = -1;
  std::size_t previousAt = 0;
  std::size_t previousLength = 0;
  std::size_t at = 0;
  while (at < data.size()) {
    int symbol = data[at];
    std::size_t length = 1;
    for (;;) {
      if (at + length >= data.size()) break;
      const std::uint16_t next = childOf(symbol, data[at + length]);
      // An entry that replaced its own parent names no string of the data.
      if (next == NoChild || next == symbol) break;
      // A known string whose code is too large for the present width ends the search; the next
      // round then stores the same pair again in another place.
      if (!fits(*model, next)) break;
      symbol = next;
      ++length;
    }
    // The string the decoder has not yet defined: the previous one and its
    // own first byte.
    const int nextFree = model->nextFree();
    // This symbol is the number of the entry this round will fill, so it needs a free entry. After
    // AB, the data ABA can go out as one symbol.
    if (previous >= 0 && nextFree < CrushedModel::TableSize && previousLength + 1 > length &&
        at + previousLength < data.size() && fits(*model, nextFree)) {
      bool same = data[at + previousLength] == data[previousAt];
      for (std::size_t i = 0; same && i < previousLength; ++i) same = data[at + i] == data[previousAt + i];
      if (same) {
        symbol = nextFree;
        length = previousLength + 1;
      }
    }
    if (!fits(*model, symbol)) {
      symbol = data[at];
      length = 1;
    }
    send(*model, bits, symbol);

    // The decoder's step, in its order.
    for (int entry = symbol == nextFree ? previous : symbol; entry != CrushedModel::NoParent;
         entry = model->predecessor(entry))
      model->setAge(entry, CrushedModel::FreshAge);
    model->noteSymbol(symbol > 255);
    if (previous >= 0) {
      // Read before a place is asked for, so that it describes the table as it stood.
      const bool full = model->nextFree() == CrushedModel::TableSize;
      const int place = model->placeForEntry();
      if (full) {
        // The old pair must leave the index before store overwrites it, but only if it still
        // points here: a later copy elsewhere stays findable.
        const auto old = child.find(key(model->predecessor(place), model->suffix(place)));
        if (old != child.end() && old->second == place) child.erase(old);
      }
      // data[at] is the first byte of the string just sent; for the string just defined it equals
      // the previous one's first byte, so one store serves both cases.
      model->store(place, static_cast<std::uint16_t>(previous), data[at]);
      child[key(previous, data[at])] = static_cast<std::uint16_t>(place);
    }
    previous = symbol;
    previousAt = at;
    previousLength = length;
    model->updateWidth();
    at += length;
  }
  // Empty input yields this symbol alone.
  send(*model, bits, CrushedModel::EndCode);
  return out;
}

}  // namespace codecs
