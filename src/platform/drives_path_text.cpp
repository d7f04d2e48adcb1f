// Small text rules about DOS path components: the names made for new
// entries and the device names.
#include <algorithm>

#include "platform/host/names83.h"
#include "platform/host/paths.h"

namespace dos::host {

namespace {

bool isSeparator(char ch) { return ch == '\\' || ch == '/'; }

}  // namespace

std::string hostNameForNew(std::string_view typed) {
  const bool hasLower = std::any_of(typed.begin(), typed.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; });
  std::string name(typed);
  if (!hasLower) {
    for (char& ch : name) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
  }
  return name;
}

bool isCreatableName(std::string_view typed) {
  if (typed.empty() || typed == "." || typed == "..") return false;
  return typed.find_first_of("?*") == std::string_view::npos && typed.find('\0') == std::string_view::npos;
}

std::string_view lastComponent(std::string_view dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') dosPath.remove_prefix(2);
  while (!dosPath.empty() && isSeparator(dosPath.back())) dosPath.remove_suffix(1);
  std::size_t start = dosPath.size();
  while (start > 0 && !isSeparator(dosPath[start - 1])) --start;
  return dosPath.substr(start);
}

Device deviceOf(std::string_view dosPath) { return deviceOfName(lastComponent(dosPath)); }

Device deviceOfName(std::string_view name) {
  name = name.substr(0, name.find('.'));
  // Every listed name is asked this, so a stem of another length is
  // answered before anything is copied.
  if (name.size() != 3) return Device::None;
  char upper[3];
  for (std::size_t i = 0; i < 3; ++i) {
    const char ch = name[i];
    upper[i] = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
  }
  const std::string_view stem(upper, 3);
  if (stem == "CON") return Device::Console;
  if (stem == "NUL") return Device::Null;
  if (stem == "PRN") return Device::Printer;
  return Device::None;
}

}  // namespace dos::host
