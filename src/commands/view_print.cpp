// V shows the current file a screen at a time; P sends it to the printer.
// Plain files are shown as they are, squeezed, crunched and CrLZH files
// decoded, and while zoomed the current member decoded by its method (a
// library's packed member decoded as a packed file).
//
// The text goes through a filter suited to word-processor files: bit 7 of
// every byte is dropped, Ctrl-Z ends the text and the soft hyphen 1Fh shows
// as '-'. Lines are counted for the page pause: a line feed, or a line that
// has reached the page width, counts one.
#include "commands/view_print.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include "arc/library_member.h"
#include "arc/member_source.h"
#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "commands/session.h"
#include "console/console.h"
#include "console/options.h"
#include "fileops/transfer_buffer.h"
#include "platform/dos.h"
#include "squeeze/packed_reader.h"

namespace {

constexpr std::uint32_t ViewRegion = 2048;
constexpr int CtrlS = 0x13;
constexpr int CtrlZ = 0x1A;
constexpr int SoftHyphen = 0x1F;
constexpr int Tab = 0x09;
constexpr int LineFeed = 0x0A;

// Holds the printer open for the duration of a P, also when the command is
// abandoned on the way.
class PrinterSession {
 public:
  PrinterSession() = default;
  PrinterSession(const PrinterSession&) = delete;
  PrinterSession& operator=(const PrinterSession&) = delete;
  ~PrinterSession() { close(); }
  bool open() { return open_ = dos::printerOpen(); }
  // False when the last bytes could not be delivered.
  bool close() {
    if (!open_) return true;
    open_ = false;
    return dos::printerClose();
  }

 private:
  bool open_ = false;
};

}  // namespace

void viewFile(Session& session, FileEntry& entry, bool print) {
  Catalogue& catalogue = session.catalogue;
  if (entry.isDirectory()) return;
  // An encrypted member, or one of a method not built, shows nothing.
  if (catalogue.zoomState != ZoomState::Off && memberRefused(session.zoom->archive().members, entry)) return;

  PrinterSession printer;
  if (print && !printer.open()) {
    consolePrint("\a\nCan't open the printer (%s).\n", dos::printerError().c_str());
    return;
  }

  TransferBuffer& transfer = session.store.transfer;
  ZoomedArchive* const archive = session.zoomedArchive();
  int lines = 0;
  int column = -1;
  newLine();
  transfer.inputCount = std::min<std::uint32_t>(session.store.copyBufferSize, ViewRegion);
  transfer.inputPosition = InputEmpty;

  // What the text is read through: the member's decoders while zoomed, the
  // decoder of a squeezed, crunched or CrLZH file, else readByte. The
  // decoders' tables are large: they live for this command only.
  enum class Source { Plain, Member, Packed };
  Source from = Source::Plain;
  std::unique_ptr<MemberReader> member;
  std::unique_ptr<PackedReader> packed;
  std::optional<TransferInput> packedInput;
  dos::File input;
  // The name a packed file's header keeps is shown first, and counted.
  const auto announce = [&] {
    from = Source::Packed;
    if (!print) consolePrint("Original filename (%s)\n", nameForScreen(packed->storedName()).c_str());
    lines = 1;
  };
  packed = std::make_unique<PackedReader>();
  if (catalogue.zoomState != ZoomState::Off) {
    if (openPackedMember(archive, transfer, entry, *packed, packedInput)) {
      announce();
    } else {
      member = std::make_unique<MemberReader>();
      member->open(*archive, transfer, entry);
      from = Source::Member;
    }
  } else {
    if (Stop stop = openForRead(entryName(entry), input)) abandon(*stop);
    transfer.inputHandle = input.get();
    packedInput.emplace(transfer);
    if (packed->open(packedInput->input()) != PackedForm::None) {
      announce();
    } else {
      packedInput.reset();
      // Not packed: show the file from its first byte. The header check
      // may have consumed bytes, or found the file empty, so the reader
      // starts over at the beginning of the file.
      dos::seekFile(input.get(), 0, 0);
      transfer.inputCount = std::min<std::uint32_t>(session.store.copyBufferSize, ViewRegion);
      transfer.inputPosition = InputEmpty;
    }
  }
  // A printer file that is the file being printed would grow as fast as it
  // is read and never end: nothing is printed.
  if (print && dos::printerIsOpenFile(catalogue.zoomState != ZoomState::Off ? transfer.inputHandle : input.get())) {
    consolePrint("\a\nThe printer is the file being printed: nothing printed.\n");
    if (input.isOpen()) transfer.inputHandle = dos::NoHandle;
    return;
  }
  if (!print) consolePrint("Press ^S to pause, ^X to abort, L for line, any key to go to next screen\n");

  bool delivered = true;
  const int pageWidth = optionBlock.viewColumns;
  const int pageLength = optionBlock.viewLines;
  auto put = [print, &delivered](unsigned char out) {
    if (!print) {
      dos::directConsoleOut(out);
    } else if (delivered) {
      delivered = dos::printerOut(out);
    }
  };
  auto source = [&]() -> unsigned {
    if (from == Source::Member) return member->next();
    if (from == Source::Packed) return packed->get();
    return transfer.readByte();
  };
  for (;;) {
    unsigned next = source();
    if (next > 255) {
      // A string that overflowed the member's decoder ends the command
      // where it was met.
      if (from == Source::Member && member->fault() == MemberFault::StringTooLong) abandon(Message::NotEnoughMemory);
      break;
    }
    int ch = static_cast<int>(next & 0x7F);
    if (ch == CtrlZ) break;
    if (ch == SoftHyphen) ch = '-';

    if (ch == LineFeed || column >= pageWidth) {
      ++lines;
      column = -1;
    }
    if (lines >= pageLength && !print) {
      int key = dos::readKeyNoEcho();
      if (isAbortKey(key)) break;
      if (key == 'L' || key == 'l') {
        --lines;
      } else {
        lines = 0;
      }
      column = -1;
    }
    int key = dos::pollKey();
    if (key >= 0) {
      if (isAbortKey(key)) break;
      if (key == CtrlS) dos::readKeyNoEcho();   // the key that resumes is dropped
    }

    if (ch == Tab) {
      do {
        put(' ');
        ++column;
      } while (column % 8 != 0);
    } else {
      put(static_cast<unsigned char>(ch));
      ++column;
    }
    if (!delivered) break;
  }
  // A printer that went away (its command ended or failed, its file cannot
  // grow) is reported, instead of the rest going into nothing unseen.
  if (print && !(delivered && printer.close())) {
    consolePrint("\a\nPrinter error (%s).\n", dos::printerError().c_str());
  }
  if (input.isOpen()) transfer.inputHandle = dos::NoHandle;
}
