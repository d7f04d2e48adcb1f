// DOS attributes over host permissions and the user.DOSATTRIB extended
// attribute (43h), and DOS packed times.
#include <errno.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/files_attributes.h"
#include "platform/host/paths.h"

namespace dos {

namespace {

constexpr const char* AttributeName = "user.DOSATTRIB";
constexpr std::uint8_t StoredBits = AttrHidden | AttrSystem | AttrArchive;
constexpr mode_t AllWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// The stored byte, or empty when there is none (or it is not ours to read).
std::optional<std::uint8_t> readStored(const std::string& hostPath) {
  char value[64];
  const ssize_t length = getxattr(hostPath.c_str(), AttributeName, value, sizeof value - 1);
  if (length < 3) return std::nullopt;
  value[length] = '\0';
  if (value[0] != '0' || (value[1] != 'x' && value[1] != 'X')) return std::nullopt;
  char* end = nullptr;
  const unsigned long parsed = std::strtoul(value + 2, &end, 16);
  if (end == value + 2 || parsed > 0xFF) return std::nullopt;
  return static_cast<std::uint8_t>(parsed);
}

// Changes go to the entry the path names and never through a link put in
// its place (a link takes no user attribute, so the change fails).
bool writeStored(const std::string& hostPath, std::uint8_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", value);
  return lsetxattr(hostPath.c_str(), AttributeName, text, std::strlen(text), 0) == 0;
}

bool removeStored(const std::string& hostPath) {
  if (lremovexattr(hostPath.c_str(), AttributeName) == 0) return true;
  // Nothing stored, or no place to store anything: either way nothing is.
  return errno == ENODATA || errno == ENOTSUP;
}

bool isDotName(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return start < hostPath.size() && hostPath[start] == '.';
}

std::uint8_t attributesFrom(const std::string& hostPath, const struct stat& st) {
  const bool directory = S_ISDIR(st.st_mode);
  std::uint8_t attributes = directory ? AttrDirectory : 0;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= AttrReadOnly;
  if (const std::optional<std::uint8_t> stored = readStored(hostPath)) {
    attributes |= *stored & StoredBits;
  } else if (!directory) {
    attributes |= AttrArchive;
  }
  if (isDotName(hostPath)) attributes |= AttrHidden;
  return attributes;
}

}  // namespace

namespace host {

std::optional<EntryInfo> entryInfo(const std::string& hostPath) {
  struct stat linkStat {};
  if (lstat(hostPath.c_str(), &linkStat) != 0) return std::nullopt;
  EntryInfo info;
  info.isLink = S_ISLNK(linkStat.st_mode);
  // A link is followed; any other entry is what lstat has just told.
  struct stat st = linkStat;
  if (info.isLink && stat(hostPath.c_str(), &st) != 0) {
    // A link that points nowhere: an empty file with the link's own time.
    info.attributes = AttrArchive | (isDotName(hostPath) ? AttrHidden : 0);
    packDosTime(linkStat.st_mtime, info.time, info.date);
    return info;
  }
  info.attributes = attributesFrom(hostPath, st);
  info.size = S_ISDIR(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
  packDosTime(st.st_mtime, info.time, info.date);
  return info;
}

void packDosTime(std::time_t when, std::uint16_t& time, std::uint16_t& date) {
  std::tm local {};
  if (localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
    time = 0;
    date = (1 << 5) | 1;   // 1980-01-01 00:00:00
    return;
  }
  if (local.tm_year > 207) {
    time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);   // 2107-12-31 23:59:58
    date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
    return;
  }
  time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

std::time_t unpackDosTime(std::uint16_t time, std::uint16_t date) {
  std::tm local {};
  local.tm_year = 80 + (date >> 9);
  local.tm_mon = ((date >> 5) & 0x0F) - 1;
  local.tm_mday = date & 0x1F;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 0x3F;
  local.tm_sec = (time & 0x1F) * 2;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

bool storeAttributes(const std::string& hostPath, std::uint8_t attributes) {
  // The path holds no link (resolvePath replaced each by its target); one
  // found here was put in since, and is not followed.
  struct stat st {};
  if (lstat(hostPath.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  const bool directory = S_ISDIR(st.st_mode);
  const std::uint8_t wanted = attributes & StoredBits;
  const std::uint8_t usual = directory ? 0 : AttrArchive;
  const std::optional<std::uint8_t> before = readStored(hostPath);

  // What needs no stored byte is kept by removing it, so that a host
  // without extended attributes can still take the usual attributes.
  const bool stored = wanted == usual
                          ? removeStored(hostPath)
                          : writeStored(hostPath, static_cast<std::uint8_t>(wanted | (attributes & AttrReadOnly) | (directory ? AttrDirectory : 0)));
  if (!stored) return false;

  const mode_t mode = st.st_mode & 07777;
  const mode_t newMode = (attributes & AttrReadOnly) != 0 ? (mode & ~AllWriteBits) : (mode | S_IWUSR);
  if (newMode != mode && chmod(hostPath.c_str(), newMode) != 0) {
    if (before) {
      writeStored(hostPath, *before);
    } else {
      removeStored(hostPath);
    }
    return false;
  }
  return true;
}

void clearStoredAttributes(const std::string& hostPath) { removeStored(hostPath); }

void markArchive(const std::string& hostPath) {
  const std::optional<std::uint8_t> stored = readStored(hostPath);
  if (!stored || (*stored & AttrArchive) != 0) return;
  const auto marked = static_cast<std::uint8_t>(*stored | AttrArchive);
  if ((marked & StoredBits) == AttrArchive) {
    removeStored(hostPath);   // archive alone is what no stored byte means
  } else {
    writeStored(hostPath, marked);
  }
}

}  // namespace host

std::optional<std::uint8_t> getAttributes(std::string_view path) {
  if (host::deviceOf(path) != host::Device::None) return std::nullopt;
  const std::optional<host::ResolvedPath> target = host::resolvePath(path);
  if (!target || !target->exists || target->escapes) return std::nullopt;
  const std::optional<host::EntryInfo> info = host::entryInfo(target->hostPath);
  if (!info) return std::nullopt;
  return info->attributes;
}

bool setAttributes(std::string_view path, std::uint8_t attributes) {
  if (host::deviceOf(path) != host::Device::None) return false;
  const std::optional<host::ResolvedPath> target = host::resolvePath(path);
  if (!target || !target->exists || target->escapes) return false;
  return host::storeAttributes(target->hostPath, attributes);
}

}  // namespace dos
