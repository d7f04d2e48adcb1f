// Member extraction throughput of the block path, in-process: a 24 MB
// member, crunched (method 8) and squashed (method 9) by `arc`, extracted
// from the archive on a temporary drive C: into the NUL device, and into a
// file. The same archives are extracted to /dev/null by `arc p` and
// `nomarch -p` for comparison; those figures include starting the program.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "arc/member_source.h"
#include "arc/zoomed_archive.h"
#include "bench_text.h"
#include "catalogue/record_store.h"
#include "console/options.h"
#include "platform/dos.h"

namespace {

constexpr std::size_t MemberBytes = 24 << 20;

std::string makeText() { return benchText(MemberBytes); }

// The shell's `command -v` exits with 0 only when the name resolves, and its output is discarded,
// so just the status matters. The name goes into the shell line unquoted, so it must be a plain
// program name.
bool haveProgram(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// A temporary drive C: holding MEMBER.DAT packed by arc into CRUNCH.ARC and
// SQUASH.ARC, with the store and copy buffer open.
class Archives {
 public:
  Archives() {
    char pattern[] = "/tmp/vordel-bench-arc-XXXXXX";
    root_ = mkdtemp(pattern);
    dos::configureDrives("C=" + root_);
    store_.openStore(true, options_.concurrentDos);
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // whole member is therefore on disk before arc is started to pack it.
    std::ofstream(root_ + "/member.dat", std::ios::binary) << makeText();
    // A missing arc or a failure of either pack leaves `ok_` false: the shell chain stops at the
    // first failing step, and system() then gives a nonzero status. The benchmarks test `ok()` and
    // skip instead of timing a half-made drive.
    ok_ = haveProgram("arc") &&
          std::system(("cd " + root_ + " && arc a crunch.arc member.dat >/dev/null && arc aq squash.arc member.dat >/dev/null").c_str()) == 0;
  }
  ~Archives() {
    store_.closeStore(true);
    std::filesystem::remove_all(root_);
  }
  bool ok() const { return ok_; }
  std::uint32_t copyBufferSize() const { return store_.copyBufferSize; }
  TransferBuffer& transfer() { return store_.transfer; }
  ZoomedArchive& zoomed() { return zoomed_; }
  std::string host(const std::string& name) const { return root_ + "/" + name; }

 private:
  RunOptions options_;
  RecordStore store_;
  ZoomedArchive zoomed_;
  std::string root_;
  bool ok_ = false;
};

// Built on the first call, which comes from whichever benchmark runs first and before its timing
// loop, so packing is never timed. All benchmarks then share the one drive, and its destructor
// removes the folder at normal exit.
Archives& archives() {
  static Archives made;
  return made;
}

// The member record of the archive's first member.
bool firstMember(dos::Handle archive, FileEntry& entry) {
  MemberList& list = archives().zoomed().members;
  // A count below 1 covers both an empty archive and a negative result, so `headers[0]` is read
  // only when there is a first member.
  if (readMemberList(archive, list) < 1) return false;
  memberRecord(list.headers[0], 0, entry);
  return true;
}

void extractBench(benchmark::State& state, const char* archiveName, int method, const char* output) {
  if (!archives().ok()) {
    state.SkipWithError("arc is not installed");
    return;
  }
  // The name is given in capitals while arc wrote the host file in lower case, so the open depends
  // on the dos layer matching names without regard to case.
  dos::File archive(dos::openFile(std::string("C:\\") + archiveName, 0));
  FileEntry entry{};
  // The order matters: the handle is tested before it is read, and the entry is filled before its
  // method is compared. If arc chose another method than the one named, the row is skipped, so its
  // figure is never filed under the wrong method.
  if (!archive.isOpen() || !firstMember(archive.get(), entry) || entry.method != method) {
    state.SkipWithError("the archive does not hold the expected member");
    return;
  }
  ZoomedArchive& zoomed = archives().zoomed();
  // The handle is only lent here: `archive` still owns it and closes it on return.
  zoomed.archiveHandle = archive.get();
  for (auto _ : state) {
    // The member is selected again in each round, because the round before has read it to its end.
    // This, and creating and closing the output, count towards the measured time.
    selectMember(zoomed, archives().transfer(), entry);
    dos::File out(dos::createFile(output));
    const Extraction extraction =
        extractMember(zoomed, archives().transfer(), out.get(), entry, archives().copyBufferSize());
    if (extraction.result != 0 || extraction.crc != entry.crc) state.SkipWithError("extraction failed");
  }
  // The zoomed archive outlives this function, so the lent handle is taken back before `archive`
  // closes it, and the next benchmark finds no stale one.
  zoomed.archiveHandle = dos::NoHandle;
  // Throughput counts unpacked bytes, so rows with different packed sizes stay comparable.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * entry.size);
  // A member of 25165824 bytes packed into 6291456 gives 100 * 6291456 / 25165824 = 25, so lower
  // means better packed.
  state.counters["packed%"] = 100.0 * static_cast<double>(entry.packedSize) / static_cast<double>(entry.size);
}

// An external extractor writing the member to /dev/null, timed by hand.
void toolBench(benchmark::State& state, const char* tool, const char* archiveName) {
  if (!archives().ok() || !haveProgram(tool)) {
    state.SkipWithError("the tool is not installed");
    return;
  }
  const std::string command = std::string(tool) + " p " + archives().host(archiveName) + " >/dev/null 2>&1";
  // nomarch takes `-p` where arc takes the bare letter `p`, so it gets its own command line. Both
  // are given the host path, since an outside program knows nothing of the configured drive C:.
  const std::string run = std::string(tool) == "nomarch" ? "nomarch -p " + archives().host(archiveName) + " >/dev/null 2>&1"
                                                         : command;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (std::system(run.c_str()) != 0) state.SkipWithError("the tool failed");
    // The work is done in a child process, whose CPU time is not charged to this one, so the wall
    // time is measured around system() and handed over for each iteration.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // No member record is read here, so the size comes from the constant the member was written
  // with: 24 << 20 = 25165824 bytes per iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(MemberBytes));
}

void BM_ExtractCrunched(benchmark::State& state) { extractBench(state, "CRUNCH.ARC", 8, "NUL"); }
void BM_ExtractSquashed(benchmark::State& state) { extractBench(state, "SQUASH.ARC", 9, "NUL"); }
// OUT.DAT lies on the temporary drive beside the archives, so it goes when the folder is removed.
void BM_ExtractCrunchedToFile(benchmark::State& state) { extractBench(state, "CRUNCH.ARC", 8, "C:\\OUT.DAT"); }
void BM_ExtractSquashedToFile(benchmark::State& state) { extractBench(state, "SQUASH.ARC", 9, "C:\\OUT.DAT"); }
void BM_ArcPCrunched(benchmark::State& state) { toolBench(state, "arc", "crunch.arc"); }
void BM_ArcPSquashed(benchmark::State& state) { toolBench(state, "arc", "squash.arc"); }
void BM_NomarchPCrunched(benchmark::State& state) { toolBench(state, "nomarch", "crunch.arc"); }
void BM_NomarchPSquashed(benchmark::State& state) { toolBench(state, "nomarch", "squash.arc"); }

BENCHMARK(BM_ExtractCrunched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractSquashed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractCrunchedToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractSquashedToFile)->Unit(benchmark::kMillisecond);
// The tool rows need `UseManualTime`, or the times given to `SetIterationTime` would not be the
// ones reported.
BENCHMARK(BM_ArcPCrunched)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ArcPSquashed)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_NomarchPCrunched)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_NomarchPSquashed)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
