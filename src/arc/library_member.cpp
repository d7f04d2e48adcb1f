// Packed members of a zoomed library: opened through the reader of packed
// files over the member's stored bytes, and written decoded by C and M.
#include "arc/library_member.h"

#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "arc/library_directory.h"
#include "arc/zoomed_archive.h"
#include "catalogue/paths.h"
#include "console/console.h"
#include "platform/dos.h"
#include "squeeze/output_guard.h"
#include "squeeze/unsqueeze_decoder.h"

namespace {

bool inLibrary(const ZoomedArchive* archive) {
  return archive != nullptr && archive->members.kind == ArchiveKind::Library;
}

std::size_t place(const FileEntry& entry) { return entry.member % ArcMaxMembers; }

// How the decoding of a member came out.
struct Decoded {
  bool written = true;    // every block reached the output
  bool damaged = false;   // the data ended early or held a code no string stands for
  bool badSum = false;    // whole, but its own checksum differs
};

Decoded decodeInto(TransferBuffer& transfer, PackedReader& reader, dos::Handle out) {
  Decoded decoded;
  if (reader.form() == PackedForm::Squeezed) {
    // A squeezed member's checksum is summed as it is written; its date
    // trailer is left alone: the library dates its members itself.
    const int status = decodeToFile(transfer, reader.squeezed(), out, reader.squeezed().storedChecksum());
    decoded.written = status != 2;
    decoded.badSum = status == 1;
    return decoded;
  }
  decoded.written = drainToFile(transfer, reader, out, [](const unsigned char*, std::size_t) {});
  decoded.damaged = reader.end() == PackedEnd::Damaged;
  decoded.badSum = reader.end() == PackedEnd::BadChecksum;
  return decoded;
}

// The selected member's whole sectors read into the input region, as
// readByte's refill would have read them, and whether they match the
// library's CRC. Nothing, with the library positioned at the member
// again, when they do not fit there or the library ends before them.
std::optional<bool> readWholeMember(ZoomedArchive& archive, TransferBuffer& transfer, const FileEntry& entry) {
  const std::int64_t sectors = librarySectorBytes(static_cast<std::uint32_t>(entry.size));
  if (sectors == 0 || sectors > transfer.inputCount) return std::nullopt;
  const auto wanted = static_cast<std::size_t>(sectors);
  if (dos::readFile(archive.archiveHandle, transfer.data, wanted) != static_cast<long>(wanted)) {
    selectMember(archive, transfer, entry);
    return std::nullopt;
  }
  transfer.inputCount = static_cast<std::uint32_t>(wanted);
  transfer.inputPosition = 0;
  return entry.crc == 0 || librarySectorsCrc(0, std::span(transfer.data, wanted)) == entry.crc;
}

}  // namespace

bool listedAsPacked(const ZoomedArchive* archive, const FileEntry& entry) {
  return inLibrary(archive) && archive->members.forms[place(entry)] != MemberForm::Plain;
}

bool openPackedMember(ZoomedArchive* archive, TransferBuffer& transfer, const FileEntry& entry, PackedReader& reader,
                      std::optional<TransferInput>& input) {
  if (!inLibrary(archive)) return false;
  // The member's stored bytes, counted down in memberSize: the decoder
  // never reads into the member after it.
  input.emplace(transfer, &archive->memberSize);
  if (reader.open(input->input()) != PackedForm::None) return true;
  input.reset();
  selectMember(*archive, transfer, entry);
  return false;
}

MemberUnpack unpackMember(CopyContext context, const FileEntry& entry, const UnpackDestination& destination) {
  ZoomedArchive* const archive = context.archive;
  if (!inLibrary(archive)) return {};
  TransferBuffer& transfer = context.store.transfer;
  transfer.layOutStreams(context.store.copyBufferSize);
  selectMember(*archive, transfer, entry);
  // Where they fit the input region, the member's sectors come in with
  // one read, and the library's CRC is summed over them there.
  const std::optional<bool> crcInRegion = readWholeMember(*archive, transfer, entry);
  // The decoders' tables are large: they live for this member only.
  const auto reader = std::make_unique<PackedReader>();
  std::optional<TransferInput> input;
  if (!openPackedMember(archive, transfer, entry, *reader, input)) return {};
  // A header that names no usable file (a device, an empty name) leaves
  // the member to be copied as stored.
  const std::string hostName = reader->hostName();
  if (hostName.empty()) {
    input.reset();
    selectMember(*archive, transfer, entry);
    return {};
  }

  std::string outPath(destination.place);
  if (destination.intoDirectory) {
    const std::string name =
        destination.written != nullptr ? unwrittenName(destination.place, hostName, *destination.written) : hostName;
    joinPath(outPath, name);
    if (destination.written != nullptr) consolePrint("(%s)", nameForScreen(name).c_str());
  }
  const MemberUnpack handled{true, {}};
  // Written over the library itself, the output would destroy every member.
  const dos::ReplacementOpening opening = dos::createReplacementReading(outPath, archive->archiveHandle);
  if (opening.isInput) {
    reportNotCopied(outPath);
    return handled;
  }

  dos::File output;
  if (Stop stop = openOutput(opening.handle, outPath, output)) return {true, std::move(stop)};
  const Decoded decoded = decodeInto(transfer, *reader, output.get());
  if (!decoded.written) {
    output.close();
    return {true, noSpaceOn(context.catalogue, destination.place, context.options.concurrentDos)};
  }
  // Else the library's CRC is of the member's stored sectors, read again
  // once the decoder is done with them.
  input.reset();
  const bool crcMatches =
      crcInRegion ? *crcInRegion
                  : libraryCrcMatches(archive->archiveHandle, archive->members.dataOffsets[place(entry)],
                                      static_cast<std::uint32_t>(entry.size), entry.crc);
  if (!crcMatches) warn(Message::CrcFailed);
  if (decoded.damaged) {
    // What was decoded before the damage is no file the user had: the
    // output is dropped, and any file of its name stays as it was.
    output.close();
    reportNotCopied(outPath);
    return handled;
  }
  // One warning tells of either check: the output stays as written.
  if (decoded.badSum && crcMatches) warn(Message::CrcFailed);
  // The date the packer stamped into the header, else the library's; with
  // neither the output keeps the time it was made.
  const DosStamp date = reader->stamp().value_or(DosStamp{entry.date, entry.time});
  if (date.date != 0) dos::setFileTime(output.get(), date.time, date.date);
  if (Stop stop = commitOutput(output, outPath)) return {true, std::move(stop)};
  if (destination.written != nullptr) {
    if (opening.entryName.empty()) {
      destination.written->add(typedTarget(outPath));
    } else {
      destination.written->addHostName(opening.entryName);
    }
  }
  return handled;
}
