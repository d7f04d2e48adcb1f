/*
 * Builds a whole crunched file in memory for either generation: header, run-packed input coded as
 * table strings, then a sum of the unpacked bytes and optional padding. crunchFile sets that
 * order, and each stage appends to the same vector. Both coding loops take the longest string
 * their table holds, send its code, and then change the table as a decoder would on receiving it.
 * The two tables therefore stay equal without ever being sent, provided the order of steps in each
 * loop is kept.
 */
#include "codecs/crunch_encoder.h"

#include <cstdint>
#include <memory>

#include "codecs/bit_writer.h"
#include "codecs/crunch_tables.h"
#include "codecs/run_length_pack.h"

namespace codecs {

namespace {

// Whether data at `at` holds the previous string followed by its own first
// byte: the string the decoder has not yet defined.
bool previousAgain(const std::vector<unsigned char>& data, std::size_t at, std::size_t previousAt,
                   std::size_t previousLength) {
  // The bound covers the byte after the string, and so the loop below as well; too little data
  // left means no match.
  if (at + previousLength >= data.size() || data[at + previousLength] != data[previousAt]) return false;
  for (std::size_t i = 0; i < previousLength; ++i)
    if (data[at + i] != data[previousAt + i]) return false;
  return true;
}

void crunchGeneration2(const std::vector<unsigned char>& data, const PackedFileOptions& options, MsbBitWriter& bits) {
  auto table = std::make_unique<CrunchTable2>();
  table->reset();
  std::uint16_t previous = CrunchNoEntry;
  std::size_t previousAt = 0;
  std::size_t previousLength = 0;
  // Holds back one creation: the first code after a start or a reset has no previous string to
  // extend.
  bool skip = true;
  std::size_t sent = 0;
  std::size_t sentFull = 0;
  std::size_t at = 0;
  while (at < data.size()) {
    // sent counts data codes only, so with nullEvery at 3 a null code precedes the 3rd, 6th and
    // 9th of them.
    if (options.nullEvery != 0 && ++sent % options.nullEvery == 0)
      bits.put(CrunchTable2::NullCode, table->width());
    if (options.resetAfterFull != 0 && table->full() && ++sentFull > options.resetAfterFull) {
      // The reset code still goes out at the full table's 12 bits; the codes after it start again
      // at 9.
      bits.put(CrunchTable2::ResetCode, table->width());
      table->reset();
      previous = CrunchNoEntry;
      skip = true;
      sentFull = 0;
    }
    // A byte's code is its own value, because reset creates entries 0 to 255 first.
    int code = data[at];
    std::size_t length = 1;
    for (int entry; at + length < data.size() && (entry = table->find(static_cast<std::uint16_t>(code),
                                                                      data[at + length])) >= 0;
         ++length)
      code = entry;
    // Taken before the table changes: a creation in this step can fill it, and reassignment must
    // then wait for the next code.
    const bool full = table->full();
    if (previous != CrunchNoEntry && !full && previousLength + 1 > length &&
        previousAgain(data, at, previousAt, previousLength)) {
      // For ABABABA the codes are 65, 66, 260 and 262. The last is the entry this very step
      // creates, 260 (AB) plus its first byte A, and covers three bytes where find reached two.
      code = table->next();
      length = previousLength + 1;
    }
    bits.put(static_cast<std::uint32_t>(code), table->width());

    // The decoder's step.
    if (code == table->next()) {
      // The entry must exist before it is marked below; skip keeps the same pair from being
      // created twice.
      table->create(previous, data[previousAt], true);
      skip = true;
    }
    // Marking comes before reassign, which takes only entries never received and could otherwise
    // overwrite the string just sent.
    table->markReferenced(code);
    if (full)
      table->reassign(previous, data[at]);
    else if (skip)
      skip = false;
    else
      table->create(previous, data[at], false);
    previous = static_cast<std::uint16_t>(code);
    previousAt = at;
    previousLength = length;
    at += length;
  }
  bits.put(CrunchTable2::EndCode, table->width());
}

void crunchGeneration1(const std::vector<unsigned char>& data, MsbBitWriter& bits) {
  auto table = std::make_unique<CrunchTable1>();
  table->reset();
  std::uint16_t previous = CrunchNoEntry;
  std::size_t previousAt = 0;
  std::size_t previousLength = 0;
  std::size_t at = 0;
  while (at < data.size()) {
    // Codes are hashed slots here, so even a single byte has to be looked up; reset placed all
    // 256.
    int code = table->find(CrunchNoEntry, data[at]);
    std::size_t length = 1;
    for (int slot; at + length < data.size() &&
                   (slot = table->find(static_cast<std::uint16_t>(code), data[at + length])) >= 0;
         ++length)
      code = slot;
    if (previous != CrunchNoEntry && previousLength + 1 > length) {
      // wouldPlace and place pick the slot by the same rule, so the code sent is where the pair
      // lands below, as long as nothing is placed in between.
      const int slot = table->wouldPlace(previous, data[previousAt]);
      if (slot >= 0 && previousAgain(data, at, previousAt, previousLength)) {
        code = slot;
        length = previousLength + 1;
      }
    }
    bits.put(static_cast<std::uint32_t>(code), CrunchTable1::Width);

    bool placed = false;
    // find answers occupied slots only, so a vacant one means the string just defined.
    if (table->vacant(code)) {
      table->place(previous, data[previousAt]);
      placed = true;
    }
    // Once no room is left, place changes nothing and the table stays fixed to the end.
    if (previous != CrunchNoEntry && !placed) table->place(previous, data[at]);
    previous = static_cast<std::uint16_t>(code);
    previousAt = at;
    previousLength = length;
    at += length;
  }
  bits.put(CrunchTable1::EndCode, CrunchTable1::Width);
}

}  // namespace

// Any generation other than 1 is marked as 2, matching the choice crunchFile makes.
std::vector<unsigned char> packedFileHead(PackedKind kind, const PackedFileOptions& options) {
  std::vector<unsigned char> file;
  file.reserve(options.nameArea.size() + 7);
  file.push_back(0x76);
  file.push_back(kind == PackedKind::Crunched ? 0xFE : 0xFD);
  for (const char c : options.nameArea) file.push_back(static_cast<unsigned char>(c));
  // The zero, reference and significant revisions, check type 0 (the
  // sum), spare.
  const unsigned char revision = options.generation == 1 ? 0x10 : 0x20;
  const unsigned char tail[] = {0, revision, revision, 0, 0};
  for (const unsigned char byte : tail) file.push_back(byte);
  return file;
}

void finishPackedFile(std::vector<unsigned char>& file, std::span<const unsigned char> data,
                      const PackedFileOptions& options) {
  std::uint16_t sum = 0;
  // The sum wraps at 16 bits: 300 bytes of FF make 76500, kept as 10964 (2AD4) and stored as D4
  // 2A.
  for (const unsigned char byte : data) sum = static_cast<std::uint16_t>(sum + byte);
  file.push_back(static_cast<unsigned char>(sum & 0xFF));
  file.push_back(static_cast<unsigned char>(sum >> 8));
  while (options.pad && file.size() % 128 != 0) file.push_back(0x1A);
}

std::vector<unsigned char> crunchFile(std::span<const unsigned char> raw, const PackedFileOptions& options) {
  std::vector<unsigned char> file = packedFileHead(PackedKind::Crunched, options);
  const std::vector<unsigned char> data = packRuns(raw);
  MsbBitWriter bits(file);
  if (options.generation == 1)
    crunchGeneration1(data, bits);
  else
    crunchGeneration2(data, options, bits);
  finishPackedFile(file, raw, options);
  return file;
}

}  // namespace codecs
