// The copy engine: one catalogue entry, a disk file of the logged directory
// or a member of the zoomed archive, copied to a destination path.
//
// A plain copy moves whole-buffer blocks: a file that fits in one block is
// read completely, and its source closed, before the destination is created.
// The blocks after the first are copied by the host between the two files
// when it can do so, with the same bytes and the same end.
// The destination takes over the attributes of a file that it replaces, or
// else the source's, with the archive bit added, and the source's date and
// time. It is written beside the file it replaces and takes that file's
// place only when complete and dated, so a copy that fails loses nothing.
#include "fileops/copy_engine.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "arc/member_source.h"
#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "console/errors.h"
#include "console/options.h"
#include "fileops/transfer_buffer.h"
#include "platform/dos.h"

namespace {

int destinationDrive(const Catalogue& catalogue, std::string_view destination) {
  if (destination.size() >= 2 && destination[1] == ':') {
    return std::toupper(static_cast<unsigned char>(destination[0])) - 'A';
  }
  return catalogue.loggedDrive;
}

char driveLetter(int drive) { return static_cast<char>('A' + drive); }

// Free bytes of the drive, in 64 bits: a K count of a present-day disk
// times 1,024 does not fit 32 bits.
std::int64_t freeBytes(int drive, bool concurrentDos) { return driveFreeK(drive, concurrentDos) * 1024; }

CopyOutcome copied() { return {CopyResult::Copied, {}}; }

CopyOutcome refused() { return {CopyResult::Refused, {}}; }

CopyOutcome stopped(Stop stop) { return {CopyResult::Stopped, std::move(stop)}; }

// The write failed or came up short: the new file is discarded, the file
// it was to replace stays as it was, and the command is to be abandoned.
CopyOutcome diskFull(dos::File& source, dos::File& target, int drive, bool concurrentDos) {
  source.close();
  target.close();
  return stopped(Report{Message::InsufficientSpace, driveLetter(drive), driveFreeK(drive, concurrentDos)});
}

// Reads the next block of the source into the whole buffer. A source that
// delivers less than a full buffer has been read completely and is closed.
std::size_t readBlock(const TransferBuffer& transfer, dos::File& source, std::uint32_t copyBufferSize) {
  if (!source.isOpen()) return 0;
  long got = dos::readFile(source.get(), transfer.data, copyBufferSize);
  if (got < 0) got = 0;   // a failed read ends the copy as the end of the file does
  if (static_cast<std::uint32_t>(got) < copyBufferSize) source.close();
  return static_cast<std::size_t>(got);
}

bool writeBlock(const TransferBuffer& transfer, dos::File& target, std::size_t count) {
  return dos::writeFile(target.get(), transfer.data, count) == static_cast<long>(count);
}

// Bytes asked of the host per call: large enough that the calls cost
// nothing beside the copy, small enough that a signal that ends the
// program is handled, and the file being written deleted, without delay.
constexpr std::uint64_t HostCopyChunk = std::uint64_t{8} << 20;

enum class HostCopy { Ended, WriteFailed, Refused };

// Copies what is left of the source, from position on, inside the host,
// without passing it through the buffer; the source is closed at its end.
// Each call ends at a multiple of HostCopyChunk: a host copy that starts
// in the middle of the host's cache units (after the first block of 65,520
// bytes) takes a third longer. Refused when the host cannot copy between
// these two files: the buffer then goes on from where the bytes copied so
// far left both files.
HostCopy copyRestInHost(dos::File& source, dos::File& target, std::uint64_t position) {
  bool copiedAny = false;
  for (;;) {
    const std::uint64_t ask = HostCopyChunk - position % HostCopyChunk;
    const long copied = dos::copyFileData(source.get(), target.get(), static_cast<std::size_t>(ask));
    if (copied > 0) {
      copiedAny = true;
      position += static_cast<std::uint64_t>(copied);
      continue;
    }
    if (copied == dos::CopyWriteFailed) return HostCopy::WriteFailed;
    // An end at the very first call is left to a read to confirm: a file
    // of a pseudo file system that shows a size of 0 has nothing for the
    // host copy and still its bytes for a read.
    if (copied == 0 && copiedAny) {
      source.close();
      return HostCopy::Ended;
    }
    return HostCopy::Refused;
  }
}

}  // namespace

CopyOutcome copyEntry(CopyContext context, const FileEntry& entry, std::string_view destination, bool loggedFlag) {
  CopyTarget target = typedTarget(destination);
  return copyEntry(context, entry, target, loggedFlag);
}

CopyOutcome copyEntry(CopyContext context, const FileEntry& entry, CopyTarget& target, bool loggedFlag) {
  const bool concurrentDos = context.options.concurrentDos;
  const std::uint32_t copyBufferSize = context.store.copyBufferSize;
  if (entry.isDirectory()) {
    warn(Message::CantCopyDirectory);
    return refused();
  }
  const std::string name = entryName(entry);
  TransferBuffer& transfer = context.store.transfer;
  const bool zoomed = context.archive != nullptr;

  // A copy onto itself would destroy the source before it is read. The
  // same file has many spellings (alias or host name, another case, a
  // relative or full path, a hard link), so besides the name test the host
  // file itself is compared, before anything is created or deleted: the
  // source, or while zoomed the open archive (extracting a member over it
  // would lose every member). The caller reports it. A new file named
  // after its source does not exist yet, so it is none of these.
  const std::string& destination = target.path;
  if (!target.isNewHostName()) {
    if (loggedFlag && baseNameIs(name, destination)) return refused();
    if (zoomed) {
      if (dos::isOpenFile(transfer.inputHandle, destination)) return refused();
    } else {
      std::string sourcePath = context.catalogue.currentDir;
      joinPath(sourcePath, name);
      if (dos::sameFile(sourcePath, destination)) return refused();
    }
  }

  const int drive = destinationDrive(context.catalogue, target.isNewHostName() ? target.directory : destination);
  const std::int64_t free = freeBytes(drive, concurrentDos);
  std::optional<std::uint8_t> savedAttributes;

  // The new file is written beside the old one, which stays untouched until
  // the new one is complete. When it fits only once the old file is gone,
  // the old file is deleted first (the user asked for it to be replaced);
  // when it does not fit even then, nothing changes.
  if (free < entry.size) {
    const std::optional<dos::DirEntry> old = target.isNewHostName() ? std::nullopt : existingEntry(destination);
    if (!old || free + static_cast<std::int64_t>(old->size) < entry.size) {
      return stopped(Report{Message::InsufficientSpace, driveLetter(drive), free / 1024});
    }
    savedAttributes = old->attributes;
    if ((old->attributes & dos::AttrReadOnly) != 0) dos::setAttributes(destination, 0);
    if (!dos::deleteFile(destination)) return stopped(Report{Message::CantErase, target.shown});
  }

  dos::File source;
  std::size_t count = 0;
  if (!zoomed) {
    if (Stop stop = openForRead(name, source)) return stopped(std::move(stop));
    count = readBlock(transfer, source, copyBufferSize);
  }

  if (!savedAttributes && !target.isNewHostName()) savedAttributes = existingAttributes(destination);
  if (!savedAttributes) savedAttributes = entry.attributes;

  dos::File output;
  if (Stop stop = openOutput(target.isNewHostName() ? dos::createReplacementIn(target.directory, target.hostName)
                                                    : dos::createReplacement(destination),
                             target.shown, output))
    return stopped(std::move(stop));
  if (context.options.terminalKind == 1) dos::setFileTime(output.get(), entry.time, entry.date);

  if (zoomed) {
    // A member whose string overflows stops the copy with error 7 at the
    // point it was met; closing the output discards it.
    const int result = extractMember(*context.archive, transfer, output.get(), entry, copyBufferSize).result;
    if (result == ExtractionStringTooLong) return stopped(Report{Message::NotEnoughMemory});
    if (result == 2) return diskFull(source, output, drive, concurrentDos);
    // Decoded short of its length: no new file, and the old one stays.
    if (result == 1) return refused();
  } else {
    // The first block, read before the destination was created. A source
    // still open has more: the host copies it between the two files where
    // it can, else it goes through the buffer block by block.
    if (!writeBlock(transfer, output, count)) return diskFull(source, output, drive, concurrentDos);
    HostCopy rest = source.isOpen() ? copyRestInHost(source, output, count) : HostCopy::Ended;
    if (rest == HostCopy::WriteFailed) return diskFull(source, output, drive, concurrentDos);
    if (rest == HostCopy::Refused) {
      while ((count = readBlock(transfer, source, copyBufferSize)) != 0) {
        if (!writeBlock(transfer, output, count)) return diskFull(source, output, drive, concurrentDos);
      }
    }
  }
  source.close();

  // The stamp goes on after the last write, also when it was set at the
  // create: a write made after it would move the time to now. Complete and
  // stamped, the new file takes the old one's place.
  dos::setFileTime(output.get(), entry.time, entry.date);
  if (Stop stop = commitOutput(output, target.shown)) return stopped(std::move(stop));
  if (target.isNewHostName()) {
    // Made now, the new file has an 8.3 name that reaches it.
    std::optional<dos::HostEntry> made;
    if (!dos::findHostName(target.directory, target.hostName, made) || !made) return copied();
    target.path = target.directory;
    joinPath(target.path, made->dosName);
  }
  dos::setAttributes(target.path, static_cast<std::uint8_t>(*savedAttributes | dos::AttrArchive));
  return copied();
}
