// The Catalogue: the logged drive, directory and mask, and the sorted
// entries read from them into the RecordStore.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

extern int entryCount;          // meaningful slots 0 .. entryCount-1
extern int currentIndex;        // slot of the current entry
extern int loggedDrive;         // 0 = A
extern std::string logSpec;     // "C:*.*": drive letter, colon, mask
extern std::string currentDir;  // "C:\SUB": drive letter, ":\" and the path
extern std::int64_t totalK;     // sum of sizeInK(size, 2) over the entries read
extern std::int64_t taggedK2;   // tagged totals, 2 K and 1 K units
extern std::int64_t taggedK1;
extern char findMask[12];       // drive byte and 11 name+ext characters
// Whether an archive's members stand in for the directory's catalogue, and
// whether a command wrote a file into the logged directory meanwhile (it
// is read again when the zoom ends).
enum class ZoomState { Off, Zoomed, MemberWritten };
extern ZoomState zoomState;

inline char loggedLetter() { return logSpec.empty() ? 'A' : logSpec[0]; }

// A drive, directory and mask, in any combination. Answers false, after
// message 17, when the directory lies behind a link that leaves its drive:
// the logged directory and the catalogue then stay as they were.
bool logDirectory(std::string_view text);
int readDirectory(std::string_view mask, int limit, std::int64_t& total);
void sortCatalogue(int count);
void refreshEntry(std::string_view name);
// Back on the logged drive and directory, where a loop point resumes after
// an abandoned command.
void selectLoggedDirectory();
