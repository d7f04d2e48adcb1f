// Q then U on one catalogue file: the squeezed file restored under the name
// stored in its header, checked against the stored checksum and dated from
// its trailer.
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
#include "squeeze/sq_format.h"
#include "squeeze/unsqueeze_decoder.h"

namespace {


unsigned trailerByte() { return readByte() & 0xFF; }

unsigned trailerWord() {
  unsigned low = trailerByte();
  return low | (trailerByte() << 8);
}

// Reads the date trailer after the bit stream and dates the output from it
// when its marker and check word agree. The bit stream is fetched in pairs,
// so after a stream of odd length the marker's first byte is gone already:
// a first byte of 0xFF stands for the whole marker.
void applyTrailer(dos::Handle out) {
  unsigned first = trailerByte();
  unsigned marker = first == 0xFF ? SqTrailerMarker : first | (trailerByte() << 8);
  unsigned date = trailerWord();
  unsigned time = trailerWord();
  unsigned check = trailerWord();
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

// Decodes the open source into a file named after its stored name. PassedOn
// when the file is not squeezed or its header names no usable file.
SourceResult unsqueezeSource(dos::File& source, std::string_view destination, bool loggedFlag) {
  // The decoder's tables are large: they live for this file only.
  const auto decoder = std::make_unique<codecs::SqDecoder>();
  TransferInput input;
  if (decoder->openFile(input.input()) != codecs::SqOpenFault::None) return {Outcome::PassedOn, {}};
  const std::string hostName = storedFileName(decoder->storedName());
  if (hostName.empty()) return {Outcome::PassedOn, {}};

  std::string outPath(destination);
  joinPath(outPath, hostName);
  consolePrint("(%s)", nameForScreen(storedNameTail(decoder->storedName())).c_str());
  // Creating the output over the source would destroy what is still to
  // be read.
  if (refusedAsOwnInput(outPath, source.get())) return {};

  // The size is learnt only by writing: the output goes beside any file of
  // its name, which stays as it was when the disk fills.
  dos::File output;
  if (Stop stop = createForWrite(outPath, output)) return {Outcome::Written, std::move(stop)};
  int status = decodeToFile(*decoder, output.get(), decoder->storedChecksum());
  // The trailer is read from where the decoder stopped.
  input.putBack();
  if (status == 2) {
    source.close();
    output.close();
    return {Outcome::Written, noSpaceOn(destination)};
  }
  if (status == 1) {
    // The output stays as written; only the message tells.
    warn(Message::CrcFailed);
  } else {
    applyTrailer(output.get());
  }
  source.close();
  if (Stop stop = commitOutput(output, outPath)) return {Outcome::Written, std::move(stop)};
  if (loggedFlag) refreshEntry(outPath);
  return {};
}

}  // namespace

Stop unsqueezeEntry(FileEntry& entry, std::string_view destination, bool loggedFlag) {
  std::string name = entryName(entry);
  SourceResult result;
  {
    layOutStreams();
    dos::File source;
    if (Stop stop = openForRead(name, source)) return stop;
    transfer.inputHandle = source.get();
    result = unsqueezeSource(source, destination, loggedFlag);
  }
  if (result.stop) return result.stop;
  // Passed on once the source is closed.
  if (result.outcome == Outcome::PassedOn) return passOnUnchanged(entry, destination, name, loggedFlag);
  return {};
}
