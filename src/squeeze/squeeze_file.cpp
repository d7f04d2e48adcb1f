// Q then S on one catalogue file: the two passes of the squeeze encoder
// over the source, the squeezed copy under its Q-name, and the date trailer.
#include "squeeze/squeeze_file.h"

#include <memory>
#include <string>
#include <utility>

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "codecs/sq_encoder.h"
#include "fileops/transfer_buffer.h"
#include "console/console.h"
#include "squeeze/first_pass.h"
#include "squeeze/output_guard.h"
#include "squeeze/sq_format.h"

namespace {

// Thirteen backspaces go back over " Analyzing..."; the fifteen columns
// printed then cover it.
constexpr const char* BackOverStatus = "\b\b\b\b\b\b\b\b\b\b\b\b\b";

// The name of the squeezed copy: the second character of the extension
// becomes 'Q' (appended to a one-character extension); a name without an
// extension gets ".QQQ".
std::string squeezedName(std::string_view name) {
  std::string result(name);
  std::size_t dot = result.find('.');
  if (dot == std::string::npos) return result + ".QQQ";
  if (result.size() - dot - 1 <= 1) {
    result += 'Q';
  } else {
    result[dot + 2] = 'Q';
  }
  return result;
}

bool startsSqueezed(dos::Handle source) {
  unsigned char first[2];
  return dos::readFile(source, first, 2) == 2 && first[0] == (SqMagic & 0xFF) && first[1] == (SqMagic >> 8);
}

void putWord(unsigned char* at, unsigned value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

bool writeTrailer(dos::Handle out, const FileEntry& entry) {
  unsigned char trailer[SqTrailerSize];
  putWord(trailer, SqTrailerMarker);
  putWord(trailer + 2, entry.date);
  putWord(trailer + 4, entry.time);
  putWord(trailer + 6, (SqTrailerMarker + entry.date + entry.time) & 0xFFFF);
  return dos::writeFile(out, trailer, SqTrailerSize) == SqTrailerSize;
}

// The flush of the encoder's output region: its bytes to the writer.
bool writeBehind(void* writer, const unsigned char* bytes, std::size_t count) {
  return static_cast<dos::WriteBehind*>(writer)->write(bytes, count);
}

// The percentage saved. Below 100 bytes the hundredth of the size is 0, so
// the figure is taken as (size - newSize) * 100 / size there instead.
long reductionPercent(std::int64_t size, std::int64_t newSize) {
  if (size <= 0) return 0;
  if (size < 100) return static_cast<long>((size - newSize) * 100 / size);
  return static_cast<long>((size - newSize) / (size / 100));
}

// The second pass reads the source again, from memory when the first pass
// got the whole file with one read into less than half the buffer.
void prepareSecondPass(TransferBuffer& transfer, dos::Handle source, const FileEntry& entry, std::uint32_t copyBufferSize) {
  std::uint32_t half = copyBufferSize >> 1;
  if (transfer.inputCount < half && transfer.inputCount == entry.size) {
    transfer.inputPosition = 0;
  } else {
    transfer.inputCount = half;
    transfer.inputPosition = InputEmpty;
    dos::seekFile(source, 0, 0);
  }
  transfer.outputStart = transfer.inputCount;
  transfer.outputPosition = transfer.inputCount;
  transfer.outputEnd = copyBufferSize;
}

enum class Outcome { Written, PassedOn };

// What a pass over the source came to, and the report when it could not
// go on.
struct SourceResult {
  Outcome outcome = Outcome::Written;
  Stop stop;
};

// Both passes over the open source into the squeezed copy. PassedOn when
// the file already is squeezed or would not get smaller.
SourceResult squeezeSource(CopyContext context, dos::File& source, const FileEntry& entry, const std::string& name,
                           std::string_view destination, bool loggedFlag) {
  const bool concurrentDos = context.options.concurrentDos;
  TransferBuffer& transfer = context.store.transfer;
  if (startsSqueezed(source.get())) return {Outcome::PassedOn, {}};
  // The encoder's tables live for this file only. Its pair codes are left
  // unset, not cleared: a long second pass fills them, and a short one
  // never touches them.
  const auto encoder = std::make_unique_for_overwrite<codecs::SqEncoder>();
  consolePrint(" Scanning...");
  dos::seekFile(source.get(), 0, 0);
  std::int32_t predicted;
  countSource(*encoder, transfer, source.get(), entry.size, firstPassParts(entry.size));
  consolePrint("\b\b\b\b\b\b\b\b\b\b\bAnalyzing...");
  predicted = encoder->buildCode();
  if (predicted >= entry.size) {
    consolePrint("%s%-15s", BackOverStatus, "");
    return {Outcome::PassedOn, {}};
  }

  std::string outputName = squeezedName(name);
  std::string outPath(destination);
  joinPath(outPath, outputName);
  if (dos::isOpenFile(source.get(), outPath)) {
    // Replacing the source would destroy what is still to be read.
    consolePrint("%s%-15s", BackOverStatus, "");
    reportNotCopied(outPath);
    return {};
  }
  if (Stop stop = makeRoomFor(context.catalogue, outPath, destination, predicted, concurrentDos)) return {Outcome::Written, std::move(stop)};
  // The squeezed file is written beside any file of its name, which stays
  // as it is until the new one is complete.
  dos::File output;
  if (Stop stop = createForWrite(outPath, output)) return {Outcome::Written, std::move(stop)};
  consolePrint("%s%-15s", BackOverStatus, ("(" + outputName + ")").c_str());

  prepareSecondPass(transfer, source.get(), entry, context.store.copyBufferSize);
  bool encoded;
  {
    // The squeezed bytes are written by a thread of their own while the
    // rest is encoded, all of them before the trailer.
    TransferInput secondPass(transfer);
    dos::WriteBehind writer(output.get(), nullptr, nullptr);
    codecs::ByteOutput out(transfer.data + transfer.outputStart, transfer.data + transfer.outputEnd, writeBehind,
                           &writer);
    encoded = encoder->encodeBody(secondPass.input(), out, name);
    encoded = writer.finish() && encoded;
  }
  if (!encoded || !writeTrailer(output.get(), entry)) {
    source.close();
    output.close();
    return {Outcome::Written, noSpaceOn(context.catalogue, destination, concurrentDos)};
  }
  std::int64_t newSize = dos::seekFile(output.get(), 2, 0);
  consolePrint(" %ld%% reduction", reductionPercent(entry.size, newSize));
  source.close();
  if (Stop stop = commitOutput(output, outPath)) return {Outcome::Written, std::move(stop)};
  if (loggedFlag) refreshEntry(context.catalogue, context.store, outputName);
  return {};
}

}  // namespace

Stop squeezeFile(CopyContext context, FileEntry& entry, std::string_view destination, bool loggedFlag) {
  std::string name = entryName(entry);
  SourceResult result;
  {
    // The first pass reads into the whole buffer.
    TransferBuffer& transfer = context.store.transfer;
    dos::File source;
    if (Stop stop = openForRead(name, source)) return stop;
    transfer.inputHandle = source.get();
    transfer.inputCount = context.store.copyBufferSize;
    transfer.inputPosition = InputEmpty;
    result = squeezeSource(context, source, entry, name, destination, loggedFlag);
  }
  if (result.stop) return result.stop;
  // Passed on once the source is closed.
  if (result.outcome == Outcome::PassedOn) return passOnUnchanged(context, entry, destination, name, loggedFlag);
  return {};
}
