// Helpers of the squeeze tests: the coder stages driven in memory and the
// decoder fed from memory. The hand-made SQ streams and the byte notation
// are support/sq_builder.h.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "catalogue/catalogue.h"
#include "catalogue/record_store.h"
#include "console/options.h"
#include "fileops/copy_engine.h"
#include "fileops/transfer_buffer.h"
#include "squeeze/sq_format.h"
#include "codecs/sq_encoder.h"
#include "squeeze/unsqueeze_decoder.h"
#include "support/memory_squeeze.h"
#include "support/sq_builder.h"
#include "support/squeeze_stages.h"
#include "support/unpleasant_input.h"

namespace sqtest {

// A gtest case name from a label: its letters and digits, words joined.
inline std::string caseName(std::string_view label) {
  std::string out;
  bool upper = true;
  for (char c : label) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) {
      upper = true;
      continue;
    }
    out.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    upper = false;
  }
  return out;
}

// Bytes in which no two neighbours are equal and 0x90 does not occur, so
// that every byte is one run-coded symbol: counts[i] times symbols[i],
// starting with first.
inline std::string withoutRuns(const std::vector<int>& symbols, std::vector<int> counts, int first) {
  std::string out;
  int previous = -1;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    if (symbols[i] == first) {
      out.push_back(static_cast<char>(first));
      --counts[i];
      previous = first;
    }
  }
  for (;;) {
    int best = -1;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      if (counts[i] == 0 || symbols[i] == previous) continue;
      if (best < 0 || counts[i] > counts[static_cast<std::size_t>(best)]) best = static_cast<int>(i);
    }
    if (best < 0) break;
    out.push_back(static_cast<char>(symbols[static_cast<std::size_t>(best)]));
    --counts[static_cast<std::size_t>(best)];
    previous = symbols[static_cast<std::size_t>(best)];
  }
  for (int c : counts) EXPECT_EQ(c, 0) << "the counts cannot be laid out without runs";
  return out;
}

// Counts whose Huffman tree is a chain of the given depth: two leaves of 1
// (the end symbol and the byte ChainFoot), then leaves y(j) = W(j-2) + 1,
// where W is the weight of the chain so far. Each new leaf is lighter than
// the chain (or equal, and shallower), so the chain always goes right. The
// ChainFoot sorts third of the symbols, so the end symbol rises to the top
// of the heap before it and ChainFoot is the right one of the two leaves at
// the foot: its code is depth 1-bits.
inline constexpr int ChainFoot = 0x45;
struct Chain {
  std::vector<int> symbols;
  std::vector<int> counts;
  std::string data() const { return withoutRuns(symbols, counts, ChainFoot); }
};
inline Chain chainOfDepth(int depth) {
  Chain chain;
  chain.symbols.push_back(ChainFoot);
  chain.counts.push_back(1);
  int before = 1;   // W(j-2)
  int weight = 2;   // W(j-1)
  for (int j = 1; j < depth; ++j) {
    int leaf = before + 1;
    chain.symbols.push_back(0x40 + 2 * j);
    chain.counts.push_back(leaf);
    before = weight;
    weight += leaf;
  }
  return chain;
}

using namespace stages;

// The copy buffer of the tests, as large as the program's.
inline std::array<unsigned char, 65520>& testBuffer() {
  static std::array<unsigned char, 65520> buffer;
  return buffer;
}

// Gives the coders the test buffer as the copy buffer of a store of their
// own, and a catalogue of their own.
class CoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sourceInput().reset();
    transfer.data = testBuffer().data();
    store.copyBufferSize = static_cast<std::uint32_t>(testBuffer().size());
    char pattern[] = "/tmp/vordel-squeeze-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    dos::configureDrives("C=" + root_);
  }
  void TearDown() override {
    sourceInput().reset();
    input_.close();
    std::filesystem::remove_all(root_);
  }

  // readByte answers these bytes, then the end (the handle reads nothing).
  void memoryInput(std::string_view data) {
    ASSERT_LE(data.size(), testBuffer().size() / 2);
    std::copy(data.begin(), data.end(), testBuffer().begin());
    transfer.inputHandle = dos::NoHandle;
    transfer.inputCount = static_cast<std::uint32_t>(data.size());
    transfer.inputPosition = data.empty() ? InputEmpty : 0;
  }

  // The host path of a relative path ('/' between components), each
  // component matched without regard to case, as the drive matches names
  // (new files may be created in lower case).
  std::string hostPath(std::string_view rel) const {
    std::string path = root_;
    while (!rel.empty()) {
      std::size_t cut = rel.find('/');
      std::string part(rel.substr(0, cut));
      rel = cut == std::string_view::npos ? std::string_view() : rel.substr(cut + 1);
      std::string chosen = part;
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        std::string name = entry.path().filename().string();
        if (name.size() == part.size() &&
            std::equal(name.begin(), name.end(), part.begin(), [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
          chosen = name;
          break;
        }
      }
      path += "/" + chosen;
    }
    return path;
  }
  void writeHostFile(std::string_view name, std::string_view data) const {
    std::ofstream(hostPath(name), std::ios::binary) << data;
  }
  std::string readHostFile(std::string_view name) const {
    std::ifstream in(hostPath(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // readByte answers the bytes of a file, refilling refill bytes at a time.
  void fileInput(std::string_view data, std::uint32_t refill) {
    writeHostFile("INPUT", data);
    input_ = dos::File(dos::openFile("C:\\INPUT", 0));
    ASSERT_TRUE(input_.isOpen());
    transfer.inputHandle = input_.get();
    transfer.inputCount = refill;
    transfer.inputPosition = InputEmpty;
  }

  // Every run-coded symbol of data, the end (-1) left out.
  std::vector<int> runSymbols(std::string_view data) {
    memoryInput(data);
    resetRunEncoder(transfer);
    std::vector<int> out;
    for (int s = nextRunSymbol(); s >= 0; s = nextRunSymbol()) out.push_back(s);
    EXPECT_EQ(nextRunSymbol(), -1) << "the end repeats";
    // The same symbols through the unpleasant input.
    testsupport::MemoryInput unpleasant(data, testsupport::Feed::Unpleasant);
    codecs::RunEncoder runs;
    runs.reset(unpleasant.input());
    std::vector<int> other;
    for (int s = runs.next(); s >= 0; s = runs.next()) other.push_back(s);
    EXPECT_EQ(other, out) << "through the unpleasant input";
    return out;
  }

  // readByte answers data: from memory when it fits half the buffer, else
  // from a file.
  void input(std::string_view data) {
    if (data.size() <= testBuffer().size() / 2) {
      memoryInput(data);
    } else {
      fileInput(data, store.copyBufferSize / 2);
    }
  }

  // The first pass over data: the tree and the codes; answers the
  // predicted size.
  std::int32_t analyse(std::string_view data) {
    input(data);
    resetRunEncoder(transfer);
    ::testing::internal::CaptureStdout();
    std::int32_t predicted = analyseSource();
    ::testing::internal::GetCapturedStdout();
    // The same counts and code through the unpleasant input, by an encoder
    // of its own.
    const auto other = std::make_unique<codecs::SqEncoder>();
    testsupport::MemoryInput unpleasant(data, testsupport::Feed::Unpleasant);
    other->runs.reset(unpleasant.input());
    other->count();
    EXPECT_EQ(other->buildCode(), predicted) << "through the unpleasant input";
    EXPECT_EQ(other->tree.length, tree().length) << "through the unpleasant input";
    return predicted;
  }

  // Both passes over data: the header and the bit stream as encodeBody
  // writes them (no trailer), collected in memory.
  std::string squeeze(std::string_view data, std::string_view name = "T.TXT") {
    analyse(data);
    input(data);
    std::uint32_t half = store.copyBufferSize / 2;
    transfer.outputStart = transfer.outputPosition = half;
    transfer.outputEnd = store.copyBufferSize;
    writeSqHeader(transfer, name);
    resetRunEncoder(transfer);
    std::string out(reinterpret_cast<const char*>(transfer.data + half), transfer.outputPosition - half);
    for (int b = nextPackedByte(); b >= 0; b = nextPackedByte()) out.push_back(static_cast<char>(b));
    // The same stream from both passes through the unpleasant input, by an
    // encoder of its own (the tests that change the file between the
    // passes call analyse and input themselves).
    EXPECT_TRUE(testsupport::squeezeInMemory(data, testsupport::Feed::Unpleasant, 7, name, false) == out)
        << "through the unpleasant input";
    return out;
  }

 protected:
  std::string root_;
  dos::File input_;
  // Never opened: only its copy buffer's size is set, to the test buffer's,
  // and its TransferBuffer's buffer is the test buffer.
  RecordStore store;
  TransferBuffer& transfer = store.transfer;
  RunOptions options;
  // The catalogue the coders add their outputs to, the test's own.
  Catalogue catalogue;
  CopyContext copying() { return {store, catalogue, options}; }
};

// An SQ decoder over bytes in memory, whole or through the unpleasant
// input. The open results are those of SqOpenFault: 0 ready, 1 not
// squeezed, 2 node count above 257, 3 count 0 or input ended in the name
// or table.
struct MemoryDecoder {
  explicit MemoryDecoder(std::string_view bytes, testsupport::Feed feed = testsupport::Feed::Whole)
      : input(bytes, feed) {}
  int openFile() { return static_cast<int>(decoder->openFile(input.input())); }
  int openMember() { return static_cast<int>(decoder->openMember(input.input())); }
  unsigned next() { return decoder->get(); }
  std::string rest(std::size_t limit = 1 << 20) { return testsupport::drain([this] { return next(); }, limit); }
  // The input bytes the decoder has taken.
  std::size_t position() const { return input.taken(); }

  testsupport::MemoryInput input;
  std::unique_ptr<codecs::SqDecoder> decoder = std::make_unique<codecs::SqDecoder>();
};

// Decodes an SQ stream given in memory: the result of openFile, and the
// bytes delivered until the end mark; the same whole and through the
// unpleasant input.
struct Decoded {
  int result = -1;
  std::string name;
  std::uint16_t checksum = 0;
  std::string bytes;
};
inline Decoded decode(std::string_view sq, testsupport::Feed feed, std::size_t limit) {
  Decoded out;
  MemoryDecoder decoder(sq, feed);
  out.result = decoder.openFile();
  if (out.result != 0) return out;
  out.name = decoder.decoder->storedName();
  out.checksum = decoder.decoder->storedChecksum();
  out.bytes = decoder.rest(limit);
  return out;
}
inline Decoded decode(std::string_view sq, std::size_t limit = 1 << 20) {
  const Decoded whole = decode(sq, testsupport::Feed::Whole, limit);
  const Decoded unpleasant = decode(sq, testsupport::Feed::Unpleasant, limit);
  EXPECT_EQ(unpleasant.result, whole.result) << "whole and unpleasant inputs differ";
  EXPECT_EQ(unpleasant.name, whole.name) << "whole and unpleasant inputs differ";
  EXPECT_TRUE(unpleasant.bytes == whole.bytes) << "whole and unpleasant inputs differ";
  return whole;
}

}  // namespace sqtest
