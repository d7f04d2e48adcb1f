// Q then U on one catalogue file: the squeezed, crunched or CrLZH file
// restored under the name stored in its header and checked against the
// stored checksum; a squeezed file dated from its trailer, the others from
// the stamp in their header or else as the source.
#include "squeeze/unsqueeze_copy.h"

#include <memory>
#include <string>
#include <utility>

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "fileops/transfer_buffer.h"
#include "console/console.h"
#include "console/errors.h"
#include "console/options.h"
#include "squeeze/output_guard.h"
#include "squeeze/packed_reader.h"
#include "squeeze/sq_format.h"
#include "squeeze/unsqueeze_decoder.h"

namespace {


unsigned trailerByte(TransferBuffer& transfer) { return transfer.readByte() & 0xFF; }

unsigned trailerWord(TransferBuffer& transfer) {
  unsigned low = trailerByte(transfer);
  return low | (trailerByte(transfer) << 8);
}

// Reads the date trailer after the bit stream and dates the output from it
// when its marker and check word agree. The bit stream is fetched in pairs,
// so after a stream of odd length the marker's first byte is gone already:
// a first byte of 0xFF stands for the whole marker.
void applyTrailer(TransferBuffer& transfer, dos::Handle out, int terminalKind) {
  unsigned first = trailerByte(transfer);
  unsigned marker = first == 0xFF ? SqTrailerMarker : first | (trailerByte(transfer) << 8);
  unsigned date = trailerWord(transfer);
  unsigned time = trailerWord(transfer);
  unsigned check = trailerWord(transfer);
  if (marker != SqTrailerMarker || ((marker + date + time) & 0xFFFF) != check) return;
  if (terminalKind == 1) {
    // On the Concurrent PC DOS terminal kind the output is positioned at
    // its start and read once before it is dated.
    unsigned char scratch;
    dos::seekFile(out, 0, 0);
    dos::readFile(out, &scratch, 1);
  }
  dos::setFileTime(out, static_cast<std::uint16_t>(time), static_cast<std::uint16_t>(date));
}

enum class Outcome { Written, PassedOn };

// What a pass over the source came to, and the report when it could not
// go on.
struct SourceResult {
  Outcome outcome = Outcome::Written;
  Stop stop;
};

// The squeezed file's end: its checksum, then its trailer's date.
void finishSqueezed(TransferBuffer& transfer, codecs::SqDecoder& decoder, TransferInput& input, dos::Handle out, int terminalKind, bool& written,
                    bool& failed) {
  const int status = decodeToFile(transfer, decoder, out, decoder.storedChecksum());
  // The trailer is read from where the decoder stopped.
  input.putBack();
  written = status != 2;
  failed = status == 1;
  if (status == 0) applyTrailer(transfer, out, terminalKind);
}

// Decodes the open source into a file named after its stored name. PassedOn
// when the file is of no packed form or its header names no usable file.
SourceResult unsqueezeSource(CopyContext context, dos::File& source, std::string_view destination, bool loggedFlag,
                             DosStamp sourceDate) {
  TransferBuffer& transfer = context.store.transfer;
  PackedReader reader;
  TransferInput input(transfer);
  if (reader.open(input.input()) == PackedForm::None) return {Outcome::PassedOn, {}};
  const std::string hostName = reader.hostName();
  if (hostName.empty()) return {Outcome::PassedOn, {}};

  std::string outPath(destination);
  joinPath(outPath, hostName);
  consolePrint("(%s)", nameForScreen(reader.writtenName()).c_str());
  // Creating the output over the source would destroy what is still to
  // be read.
  if (refusedAsOwnInput(outPath, source.get())) return {};

  // The size is learnt only by writing: the output goes beside any file of
  // its name, which stays as it was when the disk fills.
  dos::File output;
  if (Stop stop = createForWrite(outPath, output)) return {Outcome::Written, std::move(stop)};
  bool written = true;
  bool failed = false;
  if (reader.form() == PackedForm::Squeezed) {
    finishSqueezed(transfer, reader.squeezed(), input, output.get(), context.options.terminalKind, written, failed);
  } else {
    written = drainToFile(transfer, reader, output.get(), [](const unsigned char*, std::size_t) {});
    if (written && reader.end() == PackedEnd::Damaged) {
      // What was decoded before the damage is no file the user had: the
      // output is dropped, and any file of its name stays as it was.
      source.close();
      output.close();
      reportNotCopied(outPath);
      return {};
    }
    failed = reader.end() == PackedEnd::BadChecksum;
    // The date the packer stamped into the header, else the source's.
    const DosStamp date = reader.stamp().value_or(sourceDate);
    dos::setFileTime(output.get(), date.time, date.date);
  }
  if (!written) {
    source.close();
    output.close();
    return {Outcome::Written, noSpaceOn(context.catalogue, destination, context.options.concurrentDos)};
  }
  // The output stays as written; only the message tells.
  if (failed) warn(Message::CrcFailed);
  source.close();
  if (Stop stop = commitOutput(output, outPath)) return {Outcome::Written, std::move(stop)};
  if (loggedFlag) refreshEntry(context.catalogue, context.store, outPath);
  return {};
}

}  // namespace

Stop unsqueezeEntry(CopyContext context, FileEntry& entry, std::string_view destination, bool loggedFlag) {
  std::string name = entryName(entry);
  SourceResult result;
  {
    context.store.transfer.layOutStreams(context.store.copyBufferSize);
    dos::File source;
    if (Stop stop = openForRead(name, source)) return stop;
    context.store.transfer.inputHandle = source.get();
    result = unsqueezeSource(context, source, destination, loggedFlag, DosStamp{entry.date, entry.time});
  }
  if (result.stop) return result.stop;
  // Passed on once the source is closed.
  if (result.outcome == Outcome::PassedOn) return passOnUnchanged(context, entry, destination, name, loggedFlag);
  return {};
}
