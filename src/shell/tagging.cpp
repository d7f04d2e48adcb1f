// Tag states of the entries and the two running totals of tagged sizes.
//
// The totals change only by adding and subtracting as entries are tagged
// and untagged; they are never recomputed from the catalogue.
#include "shell/tagging.h"

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "console/console.h"

namespace {

void printTotals() {
  consolePrint("  Tagged files = %6lldK (%6lldK).", static_cast<long long>(taggedK2),
               static_cast<long long>(taggedK1));
}

}  // namespace

void tagEntry(FileEntry& entry, int mode) {
  if (entry.isDirectory() && mode < TagShowTotals) return;
  const std::int64_t k2 = sizeInK(entry.size, 2);
  const std::int64_t k1 = sizeInK(entry.size, 1);
  const bool tagged = entry.tagState == 1;
  if (mode == TagTag && !tagged) {
    taggedK2 += k2;
    taggedK1 += k1;
  }
  if ((mode == TagUntag || mode == TagDone || mode == TagUntagQuietly) && tagged) {
    taggedK2 -= k2;
    taggedK1 -= k1;
  }
  if (mode == TagUntag || mode == TagTag || mode == TagShowTotals) printTotals();
  switch (mode) {
    case TagUntag:
    case TagUntagQuietly:
      entry.tagState = 0;
      break;
    case TagTag:
      entry.tagState = 1;
      break;
    case TagDone:
      entry.tagState = tagged ? 2 : 0;
      break;
    default:
      break;
  }
  putRecord(entry);
}

void tagByMask(const char mask[11], int mode) {
  static const char* const verbs[] = {"Unt", "T", "Ret"};
  const int tagMode = mode == 2 ? TagTag : mode;
  for (int i = 0; i < entryCount; ++i) {
    FileEntry entry;
    getRecord(i, entry);
    if (checkAbort()) return;
    const bool chosen = (mode == 2 && entry.tagState == 2) || (matchMask(mask, entry) && !entry.isDirectory());
    if (!chosen) continue;
    consolePrint("\n%sagging --> %c: %-8.8s.%3.3s   ", verbs[mode], loggedLetter(),
                 std::string(entry.name.data(), 8).c_str(), std::string(entry.ext.data(), 3).c_str());
    tagEntry(entry, tagMode);
  }
  newLine();
}

void wildcardTag() {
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
  const bool lookUp = zoomState == 0 && firstOf(PathSeparators, rest) < 0;
  const std::string named = lookUp ? shortNameOf(rest) : std::string();
  parseFcb(block, named.empty() ? rest : std::string_view(named));   // a rest that does not parse leaves a blank mask
  tagByMask(block.name, mode);
}

void retag() {
  // An empty mask matches no entry, so only the entries marked done are chosen.
  static const char emptyMask[11] = {};
  tagByMask(emptyMask, 2);
}
