// C copies the current entry to a file name or directory; M copies every
// tagged entry into one directory or drive. The same walk over the tagged
// entries serves Q, which squeezes or unsqueezes each into one. While
// zoomed, C and M extract archive members; a library's packed members are
// written decoded, under the names their headers keep.
#include "commands/copy.h"

#include <string>

#include "arc/library_member.h"
#include "arc/zoomed_archive.h"
#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "catalogue/tag_state.h"
#include "commands/session.h"
#include "console/console.h"
#include "console/errors.h"
#include "fileops/copy_engine.h"
#include "fileops/copy_target.h"
#include "squeeze/squeeze_file.h"
#include "squeeze/unsqueeze_copy.h"

namespace {

// A copy that cannot go on ends the command with its report.
CopyResult copyOrAbandon(Session& session, const FileEntry& entry, CopyTarget& target, bool loggedFlag) {
  const CopyOutcome outcome = copyEntry(session.copying(), entry, target, loggedFlag);
  if (outcome.stop) abandon(*outcome.stop);
  return outcome.result;
}

}  // namespace

void copyCurrent(Session& session, FileEntry& entry) {
  Catalogue& catalogue = session.catalogue;
  if (entry.isDirectory()) return;
  consolePrint("  Copy to (filespec)? ");
  std::string answer;
  if (promptLine(answer)) return;
  // A drive or directory: the copy takes the entry's host name there. The
  // flag looks at the directory part alone, so the 8.3 name joined on
  // serves it as well as the host name.
  std::string directory;
  const bool toDirectory = isDirectory(answer);
  if (toDirectory) {
    directory = answer;
    joinPath(answer, entryName(entry));
  }
  const bool logged = isLoggedDirectory(catalogue, answer);
  if (catalogue.zoomState != ZoomState::Off) {
    const MemberUnpack unpacked = unpackMember(session.copying(), entry, {toDirectory ? directory : answer, toDirectory, nullptr});
    if (unpacked.stop) abandon(*unpacked.stop);
    if (unpacked.unpacked) return;
  }
  CopyTarget target = toDirectory ? targetInDirectory(catalogue, entry, directory, nullptr) : typedTarget(answer);
  if (copyOrAbandon(session, entry, target, logged) != CopyResult::Copied) {
    warn(Message::NotCopied, target.shown);
    return;
  }
  if (logged) {
    refreshEntry(catalogue, session.store, target.path);
    sortCatalogue(session.store, catalogue.entryCount);
  }
}

void massCopy(Session& session, int mode) {
  Catalogue& catalogue = session.catalogue;
  consolePrint("\n  Copy to drive? ");
  std::string answer;
  if (promptLine(answer)) return;
  const bool logged = isLoggedDirectory(catalogue, answer);
  if (!isDirectory(answer) || (logged && mode == MassCopy)) abandon(Message::CannotCopyToPath, answer);

  WrittenNames written;
  // entryCount is read on every pass: a squeeze or unsqueeze into the
  // logged directory appends its outputs to the catalogue.
  for (int i = 0; i < catalogue.entryCount; ++i) {
    FileEntry entry;
    session.store.getRecord(i, entry);
    if (checkAbort()) break;
    if (entry.tagState != 1) continue;
    if (catalogue.zoomState != ZoomState::Off) selectMember(session.zoom->archive(), session.store.transfer, entry);

    // The progress line shows the 8.3 names; the copy itself is named
    // after the entry's host name. A member to be decoded is named after
    // the destination as typed, and the name written follows it.
    const bool unpacking = mode == MassCopy && listedAsPacked(session.zoomedArchive(), entry);
    std::string path = answer;
    joinPath(path, entryName(entry));
    const char name[9] = {entry.name[0], entry.name[1], entry.name[2], entry.name[3],
                          entry.name[4], entry.name[5], entry.name[6], entry.name[7], '\0'};
    const char ext[4] = {entry.ext[0], entry.ext[1], entry.ext[2], '\0'};
    consolePrint("%s  --> %c:%-8.8s.%3.3s to %s", mode == MassCopy ? "Copying" : "SQ/USQ", catalogue.loggedLetter(),
                 name, ext, mode == MassCopy && !unpacking ? path.c_str() : answer.c_str());

    const MemberUnpack unpacked = unpacking ? unpackMember(session.copying(), entry, {answer, true, &written}) : MemberUnpack{};
    if (unpacked.stop) abandon(*unpacked.stop);
    if (unpacked.unpacked) {
      // Written decoded, or answered with its message.
    } else if (mode == MassCopy) {
      // Refused as a copy onto itself (the logged directory under another
      // spelling) or onto a file this command wrote: said so, as C does,
      // rather than passed over in silence.
      CopyTarget target = targetInDirectory(catalogue, entry, answer, &written);
      // A member written under another name than the line shows names it.
      if (unpacking || (catalogue.zoomState != ZoomState::Off && target.shown != path))
        consolePrint("(%s)", nameForScreen(baseName(target.shown)).c_str());
      if (target.refused) {
        warn(Message::NotCopied, target.shown);
      } else if (copyOrAbandon(session, entry, target, logged) == CopyResult::Copied) {
        written.add(target);
      } else if (!entry.isDirectory()) {
        warn(Message::NotCopied, target.shown);
      }
    } else if (mode == MassSqueeze) {
      if (Stop stop = squeezeFile(session.copying(), entry, answer, logged)) abandon(*stop);
    } else {
      if (Stop stop = unsqueezeEntry(session.copying(), entry, answer, logged)) abandon(*stop);
    }
    newLine();
    // The coders may have added an entry with refreshEntry; the done mark
    // goes back to this entry's own slot.
    session.store.storeCursor = i;
    tagEntry(catalogue, session.store, entry, TagDone);
  }
  if (logged) sortCatalogue(session.store, catalogue.entryCount);
}
