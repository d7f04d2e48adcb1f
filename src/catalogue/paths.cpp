// Names, paths, drive letters and masks.
//
// Path texts have no length limit: a host directory may be deeper than any
// DOS path, and a cut path would name another directory.
#include "catalogue/paths.h"

#include <cstdlib>
#include <cstring>

#include "console/errors.h"
#include "platform/dos.h"

namespace {

bool isIn(std::string_view set, char ch) { return set.find(ch) != std::string_view::npos; }

char upper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }

bool isLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

}  // namespace

int parseFcb(Fcb& block, std::string_view text) {
  dos::ParsedName parsed = dos::parseFileName(text);
  block.drive = parsed.drive;
  std::memcpy(block.name, parsed.name, sizeof block.name);
  if (parsed.status == 0xFF) return 1;
  for (int i = 0; i < 8; ++i)
    if (block.name[i] != ' ') return 0;
  return 1;
}

bool matchMask(const char mask[11], const char name[11]) {
  for (int i = 0; i < 11; ++i) {
    if (mask[i] != '?' && mask[i] != static_cast<char>(name[i] & 0x7F)) return false;
  }
  return true;
}

bool matchMask(const char mask[11], const FileEntry& entry) {
  char name[11];
  std::memcpy(name, entry.name.data(), 8);
  std::memcpy(name + 8, entry.ext.data(), 3);
  return matchMask(mask, name);
}

std::string entryName(const char name[11]) {
  std::string text;
  for (int i = 0; i < 8; ++i) {
    char ch = static_cast<char>(name[i] & 0x7F);
    if (ch != ' ') text += ch;
  }
  if ((name[8] & 0x7F) != ' ') {
    text += '.';
    for (int i = 8; i < 11; ++i) {
      char ch = static_cast<char>(name[i] & 0x7F);
      if (ch != ' ') text += ch;
    }
  }
  return text;
}

std::string entryName(const FileEntry& entry) {
  char name[11];
  std::memcpy(name, entry.name.data(), 8);
  std::memcpy(name + 8, entry.ext.data(), 3);
  return entryName(name);
}

int firstOf(std::string_view set, std::string_view text) {
  for (char ch : set) {
    std::size_t at = text.find(ch);
    if (at != std::string_view::npos) return static_cast<int>(at);
  }
  return -1;
}

int lastOf(std::string_view set, std::string_view text) {
  std::size_t at = text.find_last_of(set);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::string baseName(std::string_view path) {
  int at = lastOf(PathSeparators, path);
  return std::string(at < 0 ? path : path.substr(static_cast<std::size_t>(at) + 1));
}

void joinPath(std::string& directory, std::string_view name) {
  if (!directory.empty() && !isIn(PathSeparators, directory.back())) directory += '\\';
  directory += name;
}

namespace {

// "..", "..\" and "..\..": nothing but parent steps. They name a directory
// even at a drive's root, where the search below finds no ".." entry; a
// step that would climb above the root stays at the root.
bool isParentSteps(std::string_view path) {
  bool any = false;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isIn(DirSeparators, path[end])) ++end;
    if (path.substr(start, end - start) != "..") return false;
    any = true;
    start = end + 1;
  }
  return any;
}

}  // namespace

bool isDirectory(std::string& path) {
  const std::size_t length = path.size();
  if (length == 0) return false;
  if (length == 2 && isLetter(path[0]) && path[1] == ':') return true;           // a bare drive
  if (length == 3 && path[1] == ':' && isIn(DirSeparators, path[2])) return true;   // a drive's root
  if (length == 1 && isIn(DirSeparators, path[0])) return true;                   // the root
  if (path == "." || isParentSteps(path)) return true;
  // Anything else, "..\NEW.TXT" and "..\SUB" included, is looked up: its
  // directory part is resolved one component at a time like any path.
  if (isIn(DirSeparators, path.back())) path.pop_back();
  if (firstOf(Wildcards, baseName(path)) >= 0) return false;
  dos::DirEntry found;
  if (!dos::findFirstPath(path, 0xFFF7, found)) return false;
  return (found.attributes & dos::AttrDirectory) != 0;
}

bool directoryPart(std::string& text) {
  if (isDirectory(text)) return true;
  int at = lastOf(PathSeparators, text);
  if (at < 0) {
    text.clear();
  } else {
    text.resize(static_cast<std::size_t>(at) + 1);
  }
  return isDirectory(text);
}

bool baseNameIs(std::string_view name, std::string_view path) {
  std::string base = baseName(path);
  if (base.size() != name.size()) return false;
  for (std::size_t i = 0; i < base.size(); ++i)
    if (upper(base[i]) != name[i]) return false;
  return true;
}

std::string shortNameOf(std::string_view path) {
  if (firstOf(Wildcards, baseName(path)) >= 0) return {};
  dos::DirEntry found;
  if (!dos::findFirstPath(path, 0xFFF7, found)) return {};
  return found.dosName;
}

void* allocateOrDie(std::size_t bytes) {
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block == nullptr) fatal(Message::CantAllocate, static_cast<long long>(bytes));
  return block;
}

char* duplicateOrDie(std::string_view text) {
  char* copy = static_cast<char*>(allocateOrDie(text.size() + 1));
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}
