// The squeeze encoder's bulk paths against the symbol-at-a-time ones, for
// any file and any way the file reaches readByte: countRunSymbols gives
// the weights, checksum and input position that nextRunSymbol counted one
// by one gives, and encodeBody writes the bytes that nextPackedByte hands
// out, whatever the size of the output region.
//
// Input: the first byte chooses the form of the file as in
// squeeze_round_trip (bit 0: the rest as it stands, or a repeated piece up
// to 96 KiB, so that counts can pass 65,535), bits 1 to 4 the refill count
// of readByte (0: the whole file in memory when it fits half the buffer),
// bits 5 to 7 the output region. Refills below 64 bytes take only the
// first 8 KiB, so that a run does not spend itself on system calls.
#include <array>
#include <string>

#include "catalogue/record_store.h"
#include "fileops/transfer_buffer.h"
#include "fuzz_support.h"
#include "support/squeeze_stages.h"

namespace {

constexpr std::size_t LargestFile = 96u << 10;
constexpr std::size_t LargestForSmallRefills = 8u << 10;
constexpr std::array<std::uint32_t, 16> Refills = {0, 1, 2, 3, 7, 8, 255, 256, 257, 1000, 4093, 4096, 16385, 32759, 32760, 0};
constexpr std::array<std::uint32_t, 8> Regions = {5, 8, 13, 64, 1043, 4096, 0, 0};   // 0: the whole upper half

// The file as readByte's source: in the lower half of the buffer, or read
// from INPUT.BIN refill bytes at a time.
void startInput(const std::string& file, std::uint32_t refill, const fuzz::DriveFile& input) {
  TransferBuffer& transfer = fuzz::store().transfer;
  fuzz::resetTransfer();
  const std::uint32_t half = fuzz::store().copyBufferSize / 2;
  if (refill == 0 && file.size() <= half) {
    std::copy(file.begin(), file.end(), transfer.data);
    transfer.inputHandle = dos::NoHandle;
    transfer.inputCount = static_cast<std::uint32_t>(file.size());
    transfer.inputPosition = file.empty() ? InputEmpty : 0;
  } else {
    dos::seekFile(input.handle(), 0, 0);
    transfer.inputHandle = input.handle();
    transfer.inputCount = refill == 0 ? half : refill;
    transfer.inputPosition = InputEmpty;
  }
}

struct Counted {
  std::array<std::uint16_t, codecs::SymbolCount> weights{};
  std::uint16_t checksum = 0;
  std::uint32_t position = 0;
  std::uint32_t count = 0;
  int after = 0;
};

Counted takeCount() {
  TransferBuffer& transfer = fuzz::store().transfer;
  Counted out;
  for (int s = 0; s < codecs::SymbolCount; ++s) out.weights[static_cast<std::size_t>(s)] = stages::tree().nodes[static_cast<std::size_t>(s)].weight;
  out.checksum = stages::runs().checksum();
  out.position = transfer.inputPosition;
  out.count = transfer.inputCount;
  out.after = stages::nextRunSymbol();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TransferBuffer& transfer = fuzz::store().transfer;
  static fuzz::DriveFile input("INPUT.BIN");
  static fuzz::DriveFile body("BODY.SQ");
  std::string file = fuzz::repeatedFile(data, size, LargestFile);
  const std::uint32_t refill = size > 0 ? Refills[(data[0] >> 1) & 15] : 0;
  if (refill != 0 && refill < 64 && file.size() > LargestForSmallRefills) file.resize(LargestForSmallRefills);
  const std::uint32_t regionChoice = size > 0 ? Regions[data[0] >> 5] : 0;
  input.write(file.data(), file.size());

  // Counting.
  startInput(file, refill, input);
  stages::resetRunEncoder(transfer);
  stages::tree().reset();
  for (int s = stages::nextRunSymbol(); s >= 0; s = stages::nextRunSymbol()) {
    if (stages::tree().nodes[static_cast<std::size_t>(s)].weight < codecs::WeightCap) ++stages::tree().nodes[static_cast<std::size_t>(s)].weight;
  }
  const Counted want = takeCount();
  startInput(file, refill, input);
  stages::resetRunEncoder(transfer);
  stages::tree().reset();
  stages::countRunSymbols();
  const Counted got = takeCount();
  for (int s = 0; s < codecs::SymbolCount; ++s) {
    const std::size_t i = static_cast<std::size_t>(s);
    FUZZ_CHECK(got.weights[i] == want.weights[i], "symbol %d counted %u times, one by one %u", s, got.weights[i],
               want.weights[i]);
  }
  FUZZ_CHECK(got.checksum == want.checksum && got.checksum == fuzz::sum16(file), "checksum %04x, one by one %04x",
             got.checksum, want.checksum);
  FUZZ_CHECK(got.position == want.position && got.count == want.count,
             "the input region is left at %u of %u, one by one at %u of %u", got.position, got.count, want.position,
             want.count);
  FUZZ_CHECK(got.after == -1 && want.after == -1, "the end does not repeat");

  // The code of the counts, then the stream both ways.
  startInput(file, refill, input);
  stages::resetRunEncoder(transfer);
  stages::analyseSource();
  const std::uint32_t half = fuzz::store().copyBufferSize / 2;

  startInput(file, refill, input);
  transfer.outputStart = transfer.outputPosition = half;
  transfer.outputEnd = fuzz::store().copyBufferSize;
  stages::encoder().resetPacker();
  stages::writeSqHeader(transfer, "T.TXT");
  stages::resetRunEncoder(transfer);
  std::string wantStream(reinterpret_cast<const char*>(transfer.data + half), transfer.outputPosition - half);
  for (int b = stages::nextPackedByte(); b >= 0; b = stages::nextPackedByte()) wantStream.push_back(static_cast<char>(b));

  startInput(file, refill, input);
  const std::uint32_t region = regionChoice == 0 ? fuzz::store().copyBufferSize - half : regionChoice;
  transfer.outputStart = transfer.outputPosition = half;
  transfer.outputEnd = half + region;
  stages::encoder().resetPacker();
  body.clear();
  transfer.outputHandle = body.handle();
  FUZZ_CHECK(stages::encodeBody(transfer, body.handle(), "T.TXT") == 0, "encodeBody failed");
  const std::string gotStream = body.read();
  FUZZ_CHECK(gotStream == wantStream, "encodeBody wrote %zu bytes, nextPackedByte %zu (region %u, refill %u)",
             gotStream.size(), wantStream.size(), region, refill);
  return 0;
}
