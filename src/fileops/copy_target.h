// Where C and M put a copy.
//
// A typed destination ("D:\NEW.TXT") is a DOS path, found and created by
// the rules of typed names. A copy to a drive or a directory takes its
// source's host name ("Meeting Notes.txt", listed as MEETIN~1.TXT), so no
// long name is lost: it replaces the file of that host name there, found
// with case ignored, and keeps that file's spelling; else it becomes a new
// file of exactly that name, which is never a device (con.log stays a
// file). Messages name the destination by the host name written.
//
//     WrittenNames written;                                   // one per command
//     CopyTarget target = targetInDirectory(entry, "D:\\BACKUP", &written);
//     if (copyEntry(entry, target, false) == 0) written.add(target);
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "catalogue/file_entry.h"

class Catalogue;

struct CopyTarget {
  // The DOS path that reaches the destination. For a new file named after
  // its source it is empty until the copy has made the file.
  std::string path;
  // The destination as messages name it.
  std::string shown;
  // A new file named after its source: the directory (a DOS path) and the
  // host name it is made under. Empty for every other destination.
  std::string directory;
  std::string hostName;
  // The destination is a file that the same command wrote before: it is
  // not copied.
  bool refused = false;

  bool isNewHostName() const { return !hostName.empty(); }
};

// A destination typed by the user, or made of the entry's 8.3 name.
CopyTarget typedTarget(std::string_view path);

// The host names of the files one command has written into its
// destination, so that it never replaces a file it wrote itself: twins
// that differ only in case (Notes.txt, NOTES.TXT) would otherwise end up
// as one file.
class WrittenNames {
 public:
  // After a copy to target that succeeded.
  void add(const CopyTarget& target);
  // After a write that the platform named hostName in the destination.
  void addHostName(std::string hostName);
  bool holds(const std::string& hostName) const { return names_.count(hostName) != 0; }
  // False when the typed name can reach none of these files, whatever the
  // destination holds: it spells none of their names with case ignored,
  // and it is no ~N alias, the only 8.3 name that is no name's upper-case
  // form. Then no directory need be read to know it.
  bool mayBeReachedBy(std::string_view typed) const;

 private:
  std::unordered_set<std::string> names_;
  std::unordered_set<std::string> upperNames_;   // the same names in upper case
};

// name, or, when inside directory it reaches a file that this command
// wrote, the first ~N alias of its 8 + 3 form that reaches none: outputs
// named from inside files (the decoded members of a library) can meet.
std::string unwrittenName(std::string_view directory, std::string_view name, const WrittenNames& written);

// The destination of entry copied into directory (a drive or a directory
// as typed). A file of the logged directory takes its host name. With
// written (M), where that name finds a file the command wrote, the entry
// goes under its 8.3 name by the rules of typed names instead, and is
// refused should that name find one too. An archive member (while zoomed)
// and a directory keep the 8.3 name: members are named by their format;
// with written, a member whose name a decoded member took gets an alias.
CopyTarget targetInDirectory(const Catalogue& catalogue, const FileEntry& entry, std::string_view directory,
                             const WrittenNames* written);
