// C copies the current entry to a file name or directory; M copies every
// tagged entry into one directory or drive. The same walk over the tagged
// entries serves Q, which squeezes or unsqueezes each into one. While
// zoomed, C and M extract archive members.
#include "commands/copy.h"

#include <string>

#include "arc/zoomed_archive.h"
#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "catalogue/tag_state.h"
#include "console/console.h"
#include "console/errors.h"
#include "fileops/copy_engine.h"
#include "squeeze/squeeze_file.h"
#include "squeeze/unsqueeze_copy.h"

namespace {

// A copy that cannot go on ends the command with its report.
CopyResult copyOrAbandon(const FileEntry& entry, std::string_view destination, bool loggedFlag) {
  const CopyOutcome outcome = copyEntry(entry, destination, loggedFlag);
  if (outcome.stop) abandon(*outcome.stop);
  return outcome.result;
}

}  // namespace

void copyCurrent(FileEntry& entry) {
  if (entry.isDirectory()) return;
  consolePrint("  Copy to (filespec)? ");
  std::string answer;
  if (promptLine(answer)) return;
  if (isDirectory(answer)) joinPath(answer, entryName(entry));
  const bool logged = isLoggedDirectory(answer);
  if (copyOrAbandon(entry, answer, logged) != CopyResult::Copied) {
    warn(Message::NotCopied, answer);
    return;
  }
  if (logged) {
    refreshEntry(answer);
    sortCatalogue(catalogue.entryCount);
  }
}

void massCopy(int mode) {
  consolePrint("\n  Copy to drive? ");
  std::string answer;
  if (promptLine(answer)) return;
  const bool logged = isLoggedDirectory(answer);
  if (!isDirectory(answer) || (logged && mode == MassCopy)) abandon(Message::CannotCopyToPath, answer);

  // entryCount is read on every pass: a squeeze or unsqueeze into the
  // logged directory appends its outputs to the catalogue.
  for (int i = 0; i < catalogue.entryCount; ++i) {
    FileEntry entry;
    getRecord(i, entry);
    if (checkAbort()) break;
    if (entry.tagState != 1) continue;
    if (zoomState != ZoomState::Off) selectMember(entry);

    std::string path = answer;
    joinPath(path, entryName(entry));
    const char name[9] = {entry.name[0], entry.name[1], entry.name[2], entry.name[3],
                          entry.name[4], entry.name[5], entry.name[6], entry.name[7], '\0'};
    const char ext[4] = {entry.ext[0], entry.ext[1], entry.ext[2], '\0'};
    consolePrint("%s  --> %c:%-8.8s.%3.3s to %s", mode == MassCopy ? "Copying" : "SQ/USQ", loggedLetter(),
                 name, ext, mode == MassCopy ? path.c_str() : answer.c_str());

    if (mode == MassCopy) {
      // Refused as a copy onto itself (the logged directory under another
      // spelling): said so, as C does, rather than passed over in silence.
      if (copyOrAbandon(entry, path, logged) != CopyResult::Copied && !entry.isDirectory())
        warn(Message::NotCopied, path);
    } else if (mode == MassSqueeze) {
      if (Stop stop = squeezeFile(entry, answer, logged)) abandon(*stop);
    } else {
      if (Stop stop = unsqueezeEntry(entry, answer, logged)) abandon(*stop);
    }
    newLine();
    // The coders may have added an entry with refreshEntry; the done mark
    // goes back to this entry's own slot.
    storeCursor = i;
    tagEntry(entry, TagDone);
  }
  if (logged) sortCatalogue(catalogue.entryCount);
}
