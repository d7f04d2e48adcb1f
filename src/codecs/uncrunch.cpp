// The crunched-file decoder: one code at a time into a string, the string
// through the run expansion into the caller's area, the sum at the end.
#include "codecs/uncrunch.h"

#include "codecs/lzw_string.h"

namespace codecs {

void CrunchDecoder::reset(ByteInput& input, int generation, bool checksummed, std::uint64_t limit) {
  generation_ = generation;
  checksummed_ = checksummed;
  bits_.reset(input);
  runs_.reset();
  pending_ = pendingEnd_ = stack_.data();
  previous_ = CrunchNoEntry;
  previousFirst_ = 0;
  skip_ = true;
  sum_.reset();
  left_ = limit;
  ended_ = false;
  finished_ = false;
  reachedLimit_ = false;
  fault_ = CrunchFault::None;
  if (generation == 1)
    table1_.reset();
  else if (generation == 2)
    table2_.reset();
  else
    fail(CrunchFault::UnknownAlgorithm);
}

bool CrunchDecoder::fail(CrunchFault fault) {
  fault_ = fault;
  finished_ = true;
  return false;
}

bool CrunchDecoder::step2() {
  CrunchTable2& table = table2_;
  std::uint32_t code = 0;
  for (;;) {
    if (!bits_.get(table.width(), code)) return fail(CrunchFault::InputEnded);
    if (code == CrunchTable2::NullCode || code == CrunchTable2::SpareCode) continue;
    if (code == CrunchTable2::EndCode) {
      ended_ = true;
      return false;
    }
    if (code != CrunchTable2::ResetCode) break;
    table.reset();
    previous_ = CrunchNoEntry;
    skip_ = true;
  }
  const bool full = table.full();
  const int next = table.next();
  if (static_cast<int>(code) > next) return fail(CrunchFault::BadCode);
  if (static_cast<int>(code) == next) {
    // The string the packer has just defined: the previous one and its own
    // first byte.
    if (previous_ == CrunchNoEntry || full) return fail(CrunchFault::BadCode);
    table.create(previous_, previousFirst_, true);
    skip_ = true;
  }
  table.markReferenced(static_cast<int>(code));

  unsigned char* const top = stack_.data() + StackBytes;
  unsigned char* const at =
      layOutString(table, static_cast<int>(code), CrunchTable2::Entries, stack_.data(), top, [](int) {});
  if (at == nullptr) return fail(CrunchFault::StringLoop);
  const unsigned char first = *at;
  if (full)
    table.reassign(previous_, first);
  else if (skip_)
    skip_ = false;
  else
    table.create(previous_, first, false);
  previous_ = static_cast<std::uint16_t>(code);
  previousFirst_ = first;
  pending_ = at;
  pendingEnd_ = top;
  return true;
}

bool CrunchDecoder::step1() {
  CrunchTable1& table = table1_;
  std::uint32_t code = 0;
  if (!bits_.get(CrunchTable1::Width, code)) return fail(CrunchFault::InputEnded);
  if (code == CrunchTable1::EndCode) {
    ended_ = true;
    return false;
  }
  bool placed = false;
  if (table.vacant(static_cast<int>(code))) {
    if (previous_ == CrunchNoEntry) return fail(CrunchFault::BadCode);
    table.place(previous_, previousFirst_);
    placed = true;
    if (table.vacant(static_cast<int>(code))) return fail(CrunchFault::BadCode);
  }
  unsigned char* const top = stack_.data() + StackBytes;
  unsigned char* const at =
      layOutString(table, static_cast<int>(code), CrunchTable1::Slots, stack_.data(), top, [](int) {});
  if (at == nullptr) return fail(CrunchFault::StringLoop);
  const unsigned char first = *at;
  if (previous_ != CrunchNoEntry && !placed) table.place(previous_, first);
  previous_ = static_cast<std::uint16_t>(code);
  previousFirst_ = first;
  pending_ = at;
  pendingEnd_ = top;
  return true;
}

// The sum follows at the first byte boundary after the end code, low byte
// first.
void CrunchDecoder::checkSum() {
  finished_ = true;
  const PackedSum::Check check = sum_.check(bits_, checksummed_);
  if (check == PackedSum::Check::InputEnded) fail(CrunchFault::InputEnded);
  if (check == PackedSum::Check::Differs) fail(CrunchFault::BadChecksum);
}

std::size_t CrunchDecoder::read(unsigned char* out, std::size_t room) {
  if (finished_) return 0;
  if (room > left_) room = static_cast<std::size_t>(left_);
  unsigned char* at = out;
  unsigned char* const end = out + room;
  while (at != end) {
    runs_.expand(pending_, pendingEnd_, at, end);
    if (at == end || ended_) break;
    if (!(generation_ == 1 ? step1() : step2()) && !ended_) break;
  }
  const std::size_t count = static_cast<std::size_t>(at - out);
  sum_.add(out, count);
  left_ -= count;
  if (finished_) return count;
  if (ended_ && pending_ == pendingEnd_ && runs_.idle())
    checkSum();
  else if (left_ == 0)
    finished_ = reachedLimit_ = true;
  return count;
}

}  // namespace codecs
