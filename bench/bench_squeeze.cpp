// Squeeze and unsqueeze throughput on 16 MB of text and of binary data,
// in-process: the two passes of the encoder (Q then S on one file) and the
// decoder with its copy (Q then U), over temporary files on drive C:.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench_text.h"
#include "catalogue/catalogue.h"
#include "catalogue/record_store.h"
#include "console/options.h"
#include "fileops/copy_engine.h"
#include "console/errors.h"
#include "platform/dos.h"
#include "squeeze/squeeze_file.h"
#include "squeeze/squeeze_file.h"
#include "squeeze/unsqueeze_copy.h"
#include "squeeze/unsqueeze_decoder.h"

namespace {

constexpr std::size_t InputSize = 16 << 20;

std::string makeText() { return benchText(InputSize); }

// Binary data with a skewed byte distribution, like a program file: many
// zeros and small values, some runs, the whole range present.
std::string makeBinary() {
  std::mt19937 random(2);
  std::geometric_distribution<int> small(0.08);
  std::string out;
  out.reserve(InputSize + 300);
  while (out.size() < InputSize) {
    unsigned r = random() % 100;
    if (r < 3) {
      out.append(3 + random() % 40, static_cast<char>(random() % 4 == 0 ? 0xFF : 0));
    } else if (r < 85) {
      out.push_back(static_cast<char>(std::min(small(random), 255)));
    } else {
      out.push_back(static_cast<char>(random()));
    }
  }
  out.resize(InputSize);
  return out;
}

FileEntry entryFor(const char (&name)[9], const char (&ext)[4], std::int64_t size) {
  FileEntry entry{};
  std::memcpy(entry.name.data(), name, 8);
  std::memcpy(entry.ext.data(), ext, 3);
  entry.size = size;
  entry.date = (11 << 9) | (5 << 5) | 17;
  entry.time = (13 << 11) | (45 << 5) | 5;
  entry.tagState = 1;
  return entry;
}

// A temporary drive C: with the source file, the store and copy buffer
// open, and the logged directory at its root.
class Drive {
 public:
  explicit Drive(const std::string& data) {
    char pattern[] = "/tmp/vordel-bench-XXXXXX";
    root_ = mkdtemp(pattern);
    dos::configureDrives("C=" + root_);
    store_.openStore(true, options_.concurrentDos);
    catalogue_.logSpec = "C:*.*";
    catalogue_.currentDir = "C:\\";
    catalogue_.loggedDrive = 2;
    std::ofstream(root_ + "/SOURCE.DAT", std::ios::binary) << data;
    std::filesystem::create_directory(root_ + "/OUT");
    std::filesystem::create_directory(root_ + "/BACK");
  }
  ~Drive() {
    store_.closeStore(true);
    std::filesystem::remove_all(root_);
  }
  const std::string& root() const { return root_; }
  CopyContext copying() { return {store_, catalogue_, options_}; }
  // The one file written into a folder of the drive (new files may get a
  // lower-case host name).
  std::filesystem::path written(const std::string& folder) const {
    for (const auto& entry : std::filesystem::directory_iterator(root_ + "/" + folder)) return entry.path();
    return {};
  }
  std::uintmax_t sizeIn(const std::string& folder) const {
    std::filesystem::path file = written(folder);
    return file.empty() ? 0 : std::filesystem::file_size(file);
  }
  void moveToRoot(const std::string& folder, const std::string& name) const {
    std::filesystem::rename(written(folder), root_ + "/" + name);
  }

 private:
  RunOptions options_;
  Catalogue catalogue_;
  RecordStore store_;
  std::string root_;
};

void squeezeBench(benchmark::State& state, const std::string& data) {
  Drive drive(data);
  FileEntry entry = entryFor("SOURCE  ", "DAT", static_cast<std::int64_t>(data.size()));
  for (auto _ : state) {
    if (Stop stop = squeezeFile(drive.copying(), entry, "C:\\OUT", false)) abandon(*stop);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
  state.counters["ratio%"] = 100.0 * static_cast<double>(drive.sizeIn("OUT")) / static_cast<double>(data.size());
}

void unsqueezeBench(benchmark::State& state, const std::string& data) {
  Drive drive(data);
  FileEntry entry = entryFor("SOURCE  ", "DAT", static_cast<std::int64_t>(data.size()));
  if (Stop stop = squeezeFile(drive.copying(), entry, "C:\\OUT", false)) abandon(*stop);
  drive.moveToRoot("OUT", "SOURCE.DQT");
  FileEntry squeezed = entryFor("SOURCE  ", "DQT", static_cast<std::int64_t>(std::filesystem::file_size(drive.root() + "/SOURCE.DQT")));
  for (auto _ : state) {
    if (Stop stop = unsqueezeEntry(drive.copying(), squeezed, "C:\\BACK", false)) abandon(*stop);
  }
  if (drive.sizeIn("BACK") != data.size()) state.SkipWithError("the unsqueezed file has the wrong size");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(data.size()));
}

void BM_SqueezeText(benchmark::State& state) { squeezeBench(state, makeText()); }
void BM_SqueezeBinary(benchmark::State& state) { squeezeBench(state, makeBinary()); }
void BM_UnsqueezeText(benchmark::State& state) { unsqueezeBench(state, makeText()); }
void BM_UnsqueezeBinary(benchmark::State& state) { unsqueezeBench(state, makeBinary()); }

BENCHMARK(BM_SqueezeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqueezeBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnsqueezeText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnsqueezeBinary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
