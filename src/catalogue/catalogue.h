// The Catalogue: the logged drive, directory and mask, and the sorted
// entries read from them into the RecordStore.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class RecordStore;

// Whether an archive's members stand in for the directory's catalogue, and
// whether a command wrote a file into the logged directory meanwhile (it
// is read again when the zoom ends).
enum class ZoomState { Off, Zoomed, MemberWritten };

// What is logged and what was read from it. The entries themselves live in
// the RecordStore, slots 0 .. entryCount-1; while an archive is zoomed the
// members' figures stand here and the directory's wait in the zoom. The
// session holds the one of the run; each catalogue is a state of its own.
class Catalogue {
 public:
  // The letter of the logged drive, as the log spec names it.
  char loggedLetter() const { return logSpec.empty() ? 'A' : logSpec[0]; }

  int entryCount = 0;         // meaningful slots 0 .. entryCount-1
  int currentIndex = 0;       // slot of the current entry
  int loggedDrive = 0;        // 0 = A
  std::string logSpec;        // "C:*.*": drive letter, colon, mask
  std::string currentDir;     // "C:\SUB": drive letter, ":\" and the path
  std::int64_t totalK = 0;    // sum of sizeInK(size, 2) over the entries read
  std::int64_t taggedK2 = 0;  // tagged totals, 2 K and 1 K units
  std::int64_t taggedK1 = 0;
  char findMask[12] = {};  // drive byte and 11 name+ext characters
  // Kept with the figures: whether they are an archive's members.
  ZoomState zoomState = ZoomState::Off;
};

// A drive, directory and mask, in any combination. Answers false, after
// message 17, when the directory lies behind a link that leaves its drive:
// the logged directory and the catalogue then stay as they were.
// The entries go into store, slots 0 on.
bool logDirectory(Catalogue& catalogue, RecordStore& store, std::string_view text);
int readDirectory(RecordStore& store, std::string_view mask, int limit, std::int64_t& total);
void sortCatalogue(RecordStore& store, int count);
void refreshEntry(Catalogue& catalogue, RecordStore& store, std::string_view name);
// Back on the logged drive and directory, where a loop point resumes after
// an abandoned command.
void selectLoggedDirectory(const Catalogue& catalogue);
// The full directory ("C:\SUB") a path's directory part names, found by
// going there; the logged drive and directory are current again after.
std::string fullDirectory(const Catalogue& catalogue, std::string_view path);
// Whether path's directory is the logged one. While zoomed the answer is
// no, and a path there marks the zoom MemberWritten, so that the directory
// is read again when the zoom ends.
bool isLoggedDirectory(Catalogue& catalogue, std::string_view path);
