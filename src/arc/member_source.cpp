// The byte source of each archive method, and the run-length stage that
// methods 3, 6, 7 and 8 put on top of their decoders.
#include "arc/member_source.h"

#include <array>
#include <cstdint>

#include "arc/lzw_dynamic.h"
#include "arc/lzw_static.h"
#include "arc/zoomed_archive.h"
#include "squeeze/unsqueeze_decoder.h"

namespace {

constexpr unsigned RunMarker = 0x90;

enum class RunMode { Normal, Repeating };

struct RunState {
  RunMode mode = RunMode::Normal;
  std::uint8_t last = 0;     // repeated by a run code at the very start
  unsigned owed = 0;
  ByteSource input = memberBytes;
};
RunState run;

unsigned noBytes() { return EndMark; }

// A squeezed member ends once it has delivered its unpacked length: its bit
// stream usually stops short of a complete end code.
std::uint32_t squeezedLeft = 0;
unsigned squeezedMemberByte() {
  if (squeezedLeft == 0) return EndMark;
  const unsigned byte = nextUnsqueezedByte();
  if (byte > 255) {
    squeezedLeft = 0;
    return EndMark;
  }
  --squeezedLeft;
  return byte;
}

// How each method is read: its source and what it resets first.
struct MethodStages {
  ByteSource source;
  void (*open)(int method, SqWorkArea& work, SqueezedInfo& info);
};

void openNothing(int, SqWorkArea&, SqueezedInfo&) {}
void openPacked(int, SqWorkArea&, SqueezedInfo&) { setRunLengthInput(memberBytes); }
void openSqueezedMember(int, SqWorkArea& work, SqueezedInfo& info) {
  // While zoomed the decoder reads no file header: the data begins with the
  // node count and the node table.
  setSqueezedCountedInput(memberSize);
  squeezedLeft = openSqueezed(work, info) == 0 ? memberLength : 0;
}
void openStaticLzw(int method, SqWorkArea&, SqueezedInfo&) { initStaticLzw(method, memberBytes); }
void openStaticLzwRuns(int method, SqWorkArea&, SqueezedInfo&) {
  initStaticLzw(method, memberBytes);
  setRunLengthInput(staticLzwByte);
}
void openCrunched(int method, SqWorkArea&, SqueezedInfo&) {
  initDynamicLzw(method, memberBytes);
  setRunLengthInput(dynamicLzwByte);
}
void openSquashed(int method, SqWorkArea&, SqueezedInfo&) { initDynamicLzw(method, memberBytes); }

constexpr std::array<MethodStages, 10> Methods = {{
    {noBytes, openNothing},                  // 0: never a member
    {memberBytes, openNothing},              // 1: stored (old form)
    {memberBytes, openNothing},              // 2: stored
    {runLengthStage, openPacked},            // 3: packed
    {squeezedMemberByte, openSqueezedMember},   // 4: squeezed
    {staticLzwByte, openStaticLzw},          // 5: crunched, old hash
    {runLengthStage, openStaticLzwRuns},     // 6: packed and crunched, old hash
    {runLengthStage, openStaticLzwRuns},     // 7: packed and crunched, new hash
    {runLengthStage, openCrunched},          // 8: packed and crunched, 9 to 12 bits
    {dynamicLzwByte, openSquashed},          // 9: squashed, 9 to 13 bits
}};

}  // namespace

void openMemberSource(int method, ByteSource& source, SqWorkArea& work, SqueezedInfo& info) {
  const MethodStages& stages = method >= 1 && method < static_cast<int>(Methods.size())
                                   ? Methods[static_cast<std::size_t>(method)]
                                   : Methods[0];
  stages.open(method, work, info);
  source = stages.source;
}

unsigned memberBytes() { return nextMemberByte(); }

std::size_t squeezedMemberFill(unsigned char* out, std::size_t room) {
  if (room > squeezedLeft) room = squeezedLeft;
  if (room == 0) return 0;
  const std::size_t got = unsqueezeBlock(out, room);
  squeezedLeft = got < room ? 0 : squeezedLeft - static_cast<std::uint32_t>(got);
  return got;
}

void setRunLengthInput(ByteSource input) {
  run.input = input;
  run.mode = RunMode::Normal;
  run.last = 0;
  run.owed = 0;
}

// A byte b followed by 0x90 n stands for n copies of b in all; 0x90 0 is a
// literal 0x90, which then becomes the byte a later run repeats.
unsigned runLengthStage() {
  if (run.mode == RunMode::Repeating) {
    if (--run.owed == 0) run.mode = RunMode::Normal;
    return run.last;
  }
  for (;;) {
    const unsigned byte = run.input();
    if (byte > 255) return EndMark;
    if (byte != RunMarker) {
      run.last = static_cast<std::uint8_t>(byte);
      return byte;
    }
    const unsigned count = run.input();
    if (count > 255) return EndMark;
    if (count == 0) {
      run.last = RunMarker;
      return RunMarker;
    }
    if (count == 1) continue;   // the copy before the marker was all
    if (count > 2) {
      run.owed = count - 2;
      run.mode = RunMode::Repeating;
    }
    return run.last;
  }
}
