// The run-length stage of the squeeze encoder: source bytes in, run-coded
// symbols out, with the 16-bit checksum of every byte read.
//
//   b (not 0x90) repeated k times, 3 <= k <= 255   ->  b 0x90 k
//   b b                                            ->  b b
//   0x90                                           ->  0x90 0x00
//
// A 0x90 never starts a run, and a run longer than 255 is cut at 255: the
// 256th equal byte goes out on its own and starts a new count.
#include "squeeze/squeeze_encoder.h"

#include "console/console.h"
#include "fileops/transfer_buffer.h"
#include "squeeze/run_scan.h"
#include "squeeze/sq_format.h"

namespace {

constexpr int EndOfSource = -1;
constexpr int LongestRun = 255;

//   Start         waiting for the first byte of a group
//   AfterByte     a byte went out; the next ones may repeat it
//   PendingByte   a pair or a run went out; the byte that ended it is next
//   PendingCount  a run's marker went out; its count is next
enum class RunState { Start, AfterByte, PendingByte, PendingCount };

struct RunEncoder {
  RunState state = RunState::Start;
  int last = EndOfSource;      // the byte sent last, or the end
  int count = 0;               // the length of the run being sent
  int next = EndOfSource;      // the byte read last, not yet sent
  std::uint16_t checksum = 0;
};
RunEncoder run;

int readSourceByte() {
  unsigned byte = readByte();
  if (byte > 255) return EndOfSource;
  run.checksum = static_cast<std::uint16_t>(run.checksum + byte);
  return static_cast<int>(byte);
}

}  // namespace

void resetRunEncoder() {
  run = RunEncoder{};
}

std::uint16_t runChecksum() { return run.checksum; }

bool runEncoderAtStart() { return run.state == RunState::Start; }

void endRunEncoder(std::uint16_t checksum) {
  run.state = RunState::AfterByte;
  run.last = EndOfSource;
  run.next = EndOfSource;
  run.checksum = checksum;
}

int nextRunSymbol() {
  switch (run.state) {
    case RunState::Start:
      run.next = readSourceByte();
      run.state = RunState::AfterByte;
      run.last = run.next;
      return run.next;

    case RunState::AfterByte: {
      // The byte after a literal 0x90 is its 0x00, never a run of 0x90.
      const int last = run.last;
      if (last == RepeatMarker) {
        run.state = RunState::Start;
        return 0;
      }
      if (last == EndOfSource) return EndOfSource;
      // The count is kept in locals: the reader's stores do not then force
      // the encoder's state back to memory for every byte.
      std::uint16_t checksum = run.checksum;
      auto readCounted = [&checksum]() {
        unsigned byte = readByte();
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
      run.checksum = checksum;
      run.next = next;
      if (k == 1) {
        run.last = next;
        return next;
      }
      if (k == 2) {
        run.state = RunState::PendingByte;
        return last;
      }
      run.count = k;
      run.state = RunState::PendingCount;
      return RepeatMarker;
    }

    case RunState::PendingByte:
      run.state = RunState::AfterByte;
      run.last = run.next;
      return run.next;

    case RunState::PendingCount:
      run.state = RunState::PendingByte;
      return run.count;
  }
  consolePrint("Bug - bad state\n");
  dos::terminate(1);
}
