// W tags or untags the entries a mask names, A tags again the entries
// marked done; T and U tag one entry through tagEntry.
#include "commands/tagging.h"

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "commands/session.h"
#include "console/console.h"

void tagByMask(Session& session, const char mask[11], int mode) {
  Catalogue& catalogue = session.catalogue;
  static const char* const verbs[] = {"Unt", "T", "Ret"};
  const int tagMode = mode == 2 ? TagTag : mode;
  for (int i = 0; i < catalogue.entryCount; ++i) {
    FileEntry entry;
    session.store.getRecord(i, entry);
    if (checkAbort()) return;
    const bool chosen = (mode == 2 && entry.tagState == 2) || (matchMask(mask, entry) && !entry.isDirectory());
    if (!chosen) continue;
    consolePrint("\n%sagging --> %c: %-8.8s.%3.3s   ", verbs[mode], catalogue.loggedLetter(),
                 std::string(entry.name.data(), 8).c_str(), std::string(entry.ext.data(), 3).c_str());
    tagEntry(catalogue, session.store, entry, tagMode);
  }
  newLine();
}

void wildcardTag(Session& session) {
  consolePrint("  Tag what? ");
  std::string answer;
  if (promptLine(answer)) return;
  int mode = TagTag;
  std::string_view rest = answer;
  if (rest.front() == '!') {
    rest.remove_prefix(1);
    mode = TagUntag;
  }
  Fcb block;
  block.drive = 0;
  // A name without wildcards is looked up as a path is, so that a long
  // host name tags the file it names; wildcards match the 8.3 names. While
  // zoomed the catalogue holds members, which the disk knows nothing of.
  const bool lookUp = session.catalogue.zoomState == ZoomState::Off && firstOf(PathSeparators, rest) < 0;
  const std::string named = lookUp ? shortNameOf(rest) : std::string();
  parseFcb(block, named.empty() ? rest : std::string_view(named));   // a rest that does not parse leaves a blank mask
  tagByMask(session, block.name, mode);
}

void retag(Session& session) {
  // An empty mask matches no entry, so only the entries marked done are chosen.
  static const char emptyMask[11] = {};
  tagByMask(session, emptyMask, 2);
}
