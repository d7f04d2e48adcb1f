// The browse loop with its current-entry line, and the pass of a
// catalogue without entries.
#include "shell/browser.h"

#include <cstdio>
#include <cstring>

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "commands/session.h"
#include "commands/system.h"
#include "commands/zoom.h"
#include "console/console.h"
#include "console/date_time.h"
#include "console/errors.h"
#include "console/options.h"
#include "platform/dos.h"
#include "shell/dispatcher.h"
#include "shell/startup.h"

namespace {

// The extension text: the separator and the three extension characters,
// with bit 7 set on each mark of an attribute.
std::string extensionText(const FileEntry& entry) {
  std::string text(4, ' ');
  text[0] = static_cast<char>((entry.attributes & dos::AttrArchive) ? '.' : ('.' | 0x80));
  const std::uint8_t bits[3] = {dos::AttrReadOnly, dos::AttrHidden, dos::AttrSystem};
  for (int i = 0; i < 3; ++i) {
    unsigned char ch = static_cast<unsigned char>(entry.ext[static_cast<std::size_t>(i)]);
    if (entry.attributes & bits[i]) ch |= 0x80;
    text[static_cast<std::size_t>(i) + 1] = static_cast<char>(ch);
  }
  return text;
}

std::string timestampText(const FileEntry& entry, bool timestamps) {
  if (!timestamps) return {};
  char text[80];
  std::snprintf(text, sizeof text, " %8lld %c%c%c%c %s ", static_cast<long long>(entry.size),
                (entry.attributes & dos::AttrArchive) ? '.' : 'A', (entry.attributes & dos::AttrReadOnly) ? 'R' : '.',
                (entry.attributes & dos::AttrHidden) ? 'H' : '.', (entry.attributes & dos::AttrSystem) ? 'S' : '.',
                formatDateTime(entry.time, entry.date));
  return text;
}

char tagMark(const FileEntry& entry) { return entry.tagState < 3 ? TagMarks[entry.tagState] : '?'; }

void showCurrentEntry(const Catalogue& catalogue, const FileEntry& entry, bool timestamps) {
  const std::string name(entry.name.data(), 8);
  const std::string ext = extensionText(entry);
  const std::string stamp = timestampText(entry, timestamps);
  if (entry.isDirectory()) {
    consolePrint("\n%4d.  <%-8.8s%s>        %s:%c", catalogue.currentIndex + 1, name.c_str(), ext.c_str(),
                 stamp.c_str(), tagMark(entry));
  } else {
    consolePrint("\n%4d. %c:%-8.8s%s %6lldK %s:%c", catalogue.currentIndex + 1, catalogue.loggedLetter(), name.c_str(),
                 ext.c_str(), static_cast<long long>(sizeInK(entry.size, 2)), stamp.c_str(), tagMark(entry));
  }
}

// The state without entries: only ?, L, S and X do anything.
void noFilesPass(Session& session) {
  consolePrint("\nNo files.");
  switch (readKeyUpper()) {
    case '?':
      showHelp(session);
      break;
    case 'L':
      logPrompt(session);
      break;
    case 'S':
      showFreeSpace(session);
      break;
    case 'X':
      shutDownAndExit(session);
    default:
      break;
  }
}

}  // namespace

void browseLoop(Session& session) {
  Catalogue& catalogue = session.catalogue;
  bool resumed = false;
  for (;;) {
    try {
      if (resumed) {
        resumed = false;
        selectLoggedDirectory(catalogue);
      }
      // The top of the catalogues: an archive's members while zoomed, else
      // the logged directory.
      if (session.zoom) {
        if (catalogue.entryCount <= 0) {
          leaveZoom(session);
          continue;
        }
      } else if (catalogue.entryCount <= 0) {
        noFilesPass(session);
        continue;
      } else if (catalogue.currentIndex < 0 || catalogue.currentIndex >= catalogue.entryCount) {
        // A command that failed half-way may have shortened the catalogue.
        catalogue.currentIndex = 0;
      }
      FileEntry entry;
      session.store.getRecord(catalogue.currentIndex, entry);
      if (session.zoom) {
        session.zoom->showMemberLine(entry, session.timestampsOn != 0);
      } else {
        showCurrentEntry(catalogue, entry, session.timestampsOn != 0);
      }
      dispatchKey(session, entry);
    } catch (const LoopPointResume&) {
      // The loop point: an abandoned command comes back here, on the logged
      // drive and directory, still zoomed when it was.
      resumed = true;
    }
  }
}
