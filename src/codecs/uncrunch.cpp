// The crunched-file decoder: codes decoded a block of whole strings at a
// time into the stage, the stage through the run expansion into the
// caller's area, the sum at the end.
#include "codecs/uncrunch.h"

#include <cstring>

#include "codecs/lzw_string.h"

namespace codecs {

void CrunchDecoder::reset(ByteInput& input, int generation, bool checksummed, std::uint64_t limit) {
  generation_ = generation;
  checksummed_ = checksummed;
  bits_.reset(input);
  runs_.reset();
  // Past every position of the member before, which are then out of reach.
  stageStart_ += static_cast<std::int64_t>(stageEnd_) + 1;
  stageEnd_ = 0;
  previousAt_ = -1;
  pending_ = pendingEnd_ = stage_.data();
  stop_ = Stop::None;
  stopFault_ = CrunchFault::None;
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

void CrunchDecoder::stop(CrunchFault fault) {
  stop_ = Stop::Fault;
  stopFault_ = fault;
}

namespace {

// A string from where it was written before, CopyWidth bytes at a time;
// the source ends at or before the destination begins, so each move reads
// only bytes written earlier. The last move may write up to CopyWidth - 1
// bytes past the string, into the stage's slack.
template <std::size_t Width>
inline void copyEarlier(unsigned char* to, const unsigned char* from, int length) {
  unsigned char bytes[Width];
  int done = 0;
  do {
    std::memcpy(bytes, from + done, Width);
    std::memcpy(to + done, bytes, Width);
    done += static_cast<int>(Width);
  } while (done < length);
}

}  // namespace

unsigned char* CrunchDecoder::block2(unsigned char* at, const unsigned char* const limit) {
  CrunchTable2& table = table2_;
  unsigned char* const stage = stage_.data();
  const std::int64_t stageStart = stageStart_;
  // In locals while the block fills: the strings written through at could
  // otherwise be taken to change them.
  std::uint16_t previous = previous_;
  unsigned char previousFirst = previousFirst_;
  bool skip = skip_;
  std::int64_t previousAt = previousAt_;
  while (at < limit) {
    std::uint32_t code = 0;
    if (!bits_.get(table.width(), code)) {
      stop(CrunchFault::InputEnded);
      break;
    }
    if (code - CrunchTable2::EndCode < 4) {
      if (code == CrunchTable2::EndCode) {
        stop_ = Stop::End;
        break;
      }
      if (code == CrunchTable2::ResetCode) {
        table.reset();
        previous = CrunchNoEntry;
        skip = true;
      }
      // The null and spare codes change nothing.
      continue;
    }
    const bool full = table.full();
    const int entry = static_cast<int>(code);
    if (entry >= table.next()) {
      // The string the packer has just defined: the previous one and its
      // own first byte. Beyond it, or with nothing before it, the data is
      // damaged.
      if (entry > table.next() || previous == CrunchNoEntry || full) {
        stop(CrunchFault::BadCode);
        break;
      }
      positions_[static_cast<std::size_t>(entry)] = previousAt;
      table.create(previous, previousFirst, true);
      skip = true;
    }
    table.markReferenced(entry);
    const int length = table.length(entry);
    const std::int64_t here = stageStart + (at - stage);
    const std::int64_t earlier = positions_[static_cast<std::size_t>(entry)];
    unsigned char first;
    // Where the string was written before and is still in the stage, it is
    // copied from there; the string just defined overlaps its own source by
    // its last byte, and is walked as the others out of reach are.
    if (earlier >= stageStart && earlier + length <= here) {
      const unsigned char* const from = stage + (earlier - stageStart);
      first = *from;
      copyEarlier<CopyWidth>(at, from, length);
    } else {
      table.writeString(entry, at);
      first = *at;
    }
    positions_[static_cast<std::size_t>(entry)] = here;
    at += length;
    // The entry made now is the previous string and the first byte of this
    // one, which lie together where the previous string was written.
    if (full) {
      positions_[static_cast<std::size_t>(table.reassign(previous, first))] = previousAt;
    } else if (skip) {
      skip = false;
    } else {
      positions_[static_cast<std::size_t>(table.next())] = previousAt;
      table.create(previous, first, false);
    }
    previous = static_cast<std::uint16_t>(code);
    previousFirst = first;
    previousAt = here;
  }
  previous_ = previous;
  previousFirst_ = previousFirst;
  skip_ = skip;
  previousAt_ = previousAt;
  return at;
}

unsigned char* CrunchDecoder::block1(unsigned char* at, const unsigned char* const limit) {
  CrunchTable1& table = table1_;
  unsigned char* const top = stack_.data() + StackBytes;
  while (at < limit) {
    std::uint32_t code = 0;
    if (!bits_.get(CrunchTable1::Width, code)) {
      stop(CrunchFault::InputEnded);
      break;
    }
    if (code == CrunchTable1::EndCode) {
      stop_ = Stop::End;
      break;
    }
    bool placed = false;
    if (table.vacant(static_cast<int>(code))) {
      if (previous_ == CrunchNoEntry) {
        stop(CrunchFault::BadCode);
        break;
      }
      table.place(previous_, previousFirst_);
      placed = true;
      if (table.vacant(static_cast<int>(code))) {
        stop(CrunchFault::BadCode);
        break;
      }
    }
    const unsigned char* const string =
        layOutString(table, static_cast<int>(code), CrunchTable1::Slots, stack_.data(), top, [](int) {});
    if (string == nullptr) {
      stop(CrunchFault::StringLoop);
      break;
    }
    const unsigned char first = *string;
    if (previous_ != CrunchNoEntry && !placed) table.place(previous_, first);
    previous_ = static_cast<std::uint16_t>(code);
    previousFirst_ = first;
    const auto length = static_cast<std::size_t>(top - string);
    std::memcpy(at, string, length);
    at += length;
  }
  return at;
}

void CrunchDecoder::fillStage() {
  unsigned char* const stage = stage_.data();
  if (stageEnd_ > History) {
    // Only the last History bytes are kept for the strings met again.
    const std::size_t dropped = stageEnd_ - History;
    std::memmove(stage, stage + dropped, History);
    stageStart_ += static_cast<std::int64_t>(dropped);
    stageEnd_ = History;
  }
  unsigned char* const begin = stage + stageEnd_;
  const unsigned char* const limit = begin + StageBlock;
  pending_ = begin;
  pendingEnd_ = generation_ == 1 ? block1(begin, limit) : block2(begin, limit);
  stageEnd_ = static_cast<std::size_t>(pendingEnd_ - stage);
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
    // Every string decoded has gone out: now what stopped the decoding
    // counts.
    if (stop_ == Stop::End) {
      ended_ = true;
      break;
    }
    if (stop_ == Stop::Fault) {
      fail(stopFault_);
      break;
    }
    fillStage();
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
