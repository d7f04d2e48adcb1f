// Uncrunching throughput in-process: a library's worth of small crunched
// members (100 of 48 KiB, as the library row extracts them) through one
// decoder and through a decoder made for each member, as M makes them; and
// one 24 MB crunched text. The members show what starting a member costs
// beside decoding it.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "codecs/crunch_encoder.h"
#include "codecs/packed_file_header.h"
#include "codecs/uncrunch.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr std::size_t MemberBytes = 48 * 1024;
constexpr int Members = 100;
constexpr std::size_t TextBytes = 24 << 20;

// Prose-like text: a vocabulary of made-up words, the common ones far more
// often, in lines of about 70 columns, so that the tables fill as they do
// with English rather than with a handful of words.
Bytes proseText(std::size_t bytes) {
  std::mt19937 random(20);
  std::vector<std::string> words(3000);
  for (std::string& word : words) {
    const unsigned length = 1 + random() % 4 + random() % 5;
    for (unsigned i = 0; i < length; ++i) word += "etaoinshrdlucmfwypvbgkjqxz"[random() % 26 * (random() % 26) / 26];
  }
  Bytes text;
  std::size_t column = 0;
  while (text.size() < bytes) {
    const std::string& word = words[random() % words.size() * (random() % words.size()) / words.size()];
    if (column + word.size() > 70) {
      text.insert(text.end(), {'\r', '\n'});
      column = 0;
    }
    text.insert(text.end(), word.begin(), word.end());
    text.push_back(' ');
    column += word.size() + 1;
  }
  text.resize(bytes);
  return text;
}

struct Packed {
  Bytes file;
  codecs::PackedHeader header;
};
Packed crunched(const Bytes& data) {
  Packed packed{codecs::crunchFile(data, {}), {}};
  codecs::parsePackedHeader(packed.file, packed.header);
  return packed;
}

std::size_t decode(codecs::CrunchDecoder& decoder, const Packed& packed, Bytes& area) {
  codecs::ByteInput input(std::span(packed.file).subspan(packed.header.dataOffset));
  decoder.reset(input, packed.header, std::uint64_t{1} << 40);
  std::size_t total = 0;
  while (!decoder.finished()) total += decoder.read(area.data(), area.size());
  return total;
}

const std::vector<Packed>& members() {
  static const std::vector<Packed> list = [] {
    const Bytes text = proseText(MemberBytes * Members);
    std::vector<Packed> made;
    for (int i = 0; i < Members; ++i)
      made.push_back(crunched(Bytes(text.begin() + static_cast<std::ptrdiff_t>(i * MemberBytes),
                                    text.begin() + static_cast<std::ptrdiff_t>((i + 1) * MemberBytes))));
    return made;
  }();
  return list;
}

void membersBench(benchmark::State& state, bool decoderEach) {
  const std::vector<Packed>& list = members();
  Bytes area(32768);
  auto decoder = std::make_unique<codecs::CrunchDecoder>();
  std::size_t total = 0;
  for (auto _ : state) {
    for (const Packed& member : list) {
      if (decoderEach) decoder = std::make_unique<codecs::CrunchDecoder>();
      total += decode(*decoder, member, area);
    }
  }
  benchmark::DoNotOptimize(total);
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

void BM_UncrunchMembersOneDecoder(benchmark::State& state) { membersBench(state, false); }
void BM_UncrunchMembersDecoderEach(benchmark::State& state) { membersBench(state, true); }

void BM_UncrunchText(benchmark::State& state) {
  const Packed packed = crunched(proseText(TextBytes));
  Bytes area(32768);
  auto decoder = std::make_unique<codecs::CrunchDecoder>();
  std::size_t total = 0;
  for (auto _ : state) total += decode(*decoder, packed, area);
  benchmark::DoNotOptimize(total);
  state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

BENCHMARK(BM_UncrunchMembersOneDecoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UncrunchMembersDecoderEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UncrunchText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
