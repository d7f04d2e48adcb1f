// 8.3 names for host names: which host names are valid DOS names as they
// stand, and the VFAT-style aliases ("My Notes.text" -> MYNOTE~1.TEX) that
// every other name gets. Pure functions and one table type; the directory
// listing (dir_listing.h) keeps one table per directory for the life of the
// process, so that a name once shown never comes to mean another file.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dos::names83 {

// ASCII letters upper-cased, every other byte unchanged.
std::string upperAscii(std::string_view text);

// True for a character DOS allows in a name: letters, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool isShortNameChar(unsigned char ch);

// True when text is NAME or NAME.EXT with 1 to 8 and 1 to 3 valid
// characters. Case is not looked at; callers pass the upper-case form.
bool isValidShortName(std::string_view text);

// The two parts an alias is built from: the name's characters and those of
// its last extension, leading dots and blanks dropped, every other invalid
// character (a whole UTF-8 sequence at a time) as '_', upper case, not yet
// cut to length.
struct AliasBasis {
  std::string base;
  std::string ext;
};
AliasBasis aliasBasis(std::string_view hostName);

// BASE~N.EXT: as many characters of the base as leave room for "~N" in
// eight, and up to three of the extension.
std::string formatAlias(const AliasBasis& basis, unsigned number);

// The 11-character blank-padded FCB form of NAME.EXT ("." and ".." kept
// as they are).
void toFcbName(std::string_view shortName, char out[11]);

// The 8.3 names given in one directory. A host name keeps the name it was
// given first, whatever is created or deleted later; names given to host
// names that have gone stay reserved.
class ShortNameTable {
 public:
  // Gives every name of present (the directory's host names) that has none
  // yet its 8.3 name: its upper-case form when that is a valid 8.3 name,
  // no other present name has the same upper-case form and no other host
  // name holds it; else the alias with the smallest free number. An alias
  // is free when no host name holds it and no present name has it as its
  // upper-case form.
  void assign(const std::vector<std::string>& present);
  // The 8.3 name of a host name, or nullptr when it has none yet.
  const std::string* find(const std::string& hostName) const;

 private:
  std::unordered_map<std::string, std::string> byHost_;
  std::unordered_set<std::string> taken_;
};

}  // namespace dos::names83
