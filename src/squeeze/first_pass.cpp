// The first pass of the squeeze, in parts read at once (first_pass.h).
#include "squeeze/first_pass.h"

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr std::int64_t PartBytesAtLeast = 1 << 20;
constexpr int MostParts = 4;
constexpr std::size_t PartBuffer = 64 * 1024;

// One part of the source, [at, end) (end -1: to the end of the file), read
// with its own buffer at its own offset, counted into a tree of its own.
struct Part {
  Part(dos::Handle file, std::int64_t from, std::int64_t to) : source(file), at(from), end(to) {}

  dos::Handle source;
  std::int64_t at;
  std::int64_t end;
  bool whole = true;   // every byte of the part was read
  const std::unique_ptr<unsigned char[]> buffer = std::make_unique_for_overwrite<unsigned char[]>(PartBuffer);
  codecs::ByteInput input{refill, this};
  codecs::RunEncoder runs;
  codecs::CodeTree tree;

  static bool refill(void* context, codecs::ByteInput& input) {
    Part& part = *static_cast<Part*>(context);
    std::size_t want = PartBuffer;
    if (part.end >= 0) {
      if (part.at >= part.end) return false;
      want = static_cast<std::size_t>(std::min<std::int64_t>(part.end - part.at, PartBuffer));
    }
    const long got = dos::readFileAt(part.source, part.at, part.buffer.get(), want);
    if (got <= 0) {
      // The end of the file, or a read that failed: a bounded part then
      // came up short.
      if (got < 0 || part.end >= 0) part.whole = false;
      return false;
    }
    part.at += got;
    input.setWindow(part.buffer.get(), static_cast<std::size_t>(got));
    return true;
  }

  void count() {
    tree.reset();
    runs.reset(input);
    tree.count(runs);
  }
};

// The first place at or after near where a byte differs from the one
// before it; -1 when the block read there holds none.
std::int64_t cutNear(dos::Handle source, std::int64_t near, unsigned char* block) {
  const long got = dos::readFileAt(source, near - 1, block, PartBuffer);
  for (long i = 1; i < got; ++i) {
    if (block[i] != block[i - 1]) return near - 1 + i;
  }
  return -1;
}

// The counts in parts; false when the source gave no cut or a part came up
// short, and nothing of the encoder has changed.
bool countInParts(codecs::SqEncoder& encoder, dos::Handle source, std::int64_t size, int parts) {
  std::vector<std::unique_ptr<Part>> counted;
  {
    const auto block = std::make_unique_for_overwrite<unsigned char[]>(PartBuffer);
    std::int64_t from = 0;
    for (int i = 1; i < parts; ++i) {
      const std::int64_t cut = cutNear(source, size * i / parts, block.get());
      if (cut <= from) return false;
      counted.push_back(std::make_unique<Part>(source, from, cut));
      from = cut;
    }
    counted.push_back(std::make_unique<Part>(source, from, -1));
  }
  // The first part is this thread's own; a part the host gives no thread
  // for is counted here too.
  std::vector<std::thread> threads(counted.size());
  for (std::size_t i = 1; i < counted.size(); ++i) {
    Part* part = counted[i].get();
    if (!dos::startThread(threads[i], [part] { part->count(); })) part->count();
  }
  counted[0]->count();
  for (std::thread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
  for (const auto& part : counted) {
    if (!part->whole) return false;
  }
  encoder.tree.reset();
  std::uint16_t checksum = 0;
  for (const auto& part : counted) {
    for (int s = 0; s < codecs::SymbolCount; ++s) {
      const unsigned total = unsigned{encoder.tree.nodes[s].weight} + part->tree.nodes[s].weight;
      encoder.tree.nodes[s].weight = static_cast<std::uint16_t>(std::min<unsigned>(total, codecs::WeightCap));
    }
    checksum = static_cast<std::uint16_t>(checksum + part->runs.checksum());
  }
  ++encoder.tree.nodes[codecs::EndSymbol].weight;
  encoder.runs.end(checksum);
  return true;
}

}  // namespace

int firstPassParts(std::int64_t size) {
  const std::int64_t bySize = size / PartBytesAtLeast;
  // Most files are short: the host is asked for its processors (a read of
  // a system file) only for one long enough to be cut.
  if (bySize < 2) return 1;
  const std::int64_t byMachine = std::min<std::int64_t>(MostParts, dos::processorCount());
  return static_cast<int>(std::max<std::int64_t>(1, std::min(bySize, byMachine)));
}

void countSource(codecs::SqEncoder& encoder, TransferBuffer& transfer, dos::Handle source, std::int64_t size,
                 int parts) {
  if (parts > 1 && countInParts(encoder, source, size, parts)) return;
  TransferInput firstPass(transfer);
  encoder.runs.reset(firstPass.input());
  encoder.count();
}
