// 8.3 names and VFAT-style aliases.
#include "platform/names83.h"

#include <algorithm>
#include <cstring>

namespace dos::names83 {

namespace {

constexpr std::size_t NameMax = 8;
constexpr std::size_t ExtMax = 3;
constexpr std::string_view Punctuation = "!#$%&'()-@^_`{}~";

// Appends the alias characters of one part: blanks and dots dropped, a
// valid character upper-cased, anything else (one UTF-8 sequence counting
// as one character) as '_'.
void appendAliasChars(std::string_view part, std::string& out) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto ch = static_cast<unsigned char>(part[i]);
    if (ch == ' ' || ch == '.') continue;
    if (isShortNameChar(ch)) {
      out += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : static_cast<char>(ch);
      continue;
    }
    out += '_';
    if (ch >= 0xC0) {
      // Skip the continuation bytes of a multi-byte character.
      while (i + 1 < part.size() && (static_cast<unsigned char>(part[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
}

}  // namespace

std::string upperAscii(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return out;
}

bool isShortNameChar(unsigned char ch) {
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) return true;
  return ch != 0 && Punctuation.find(static_cast<char>(ch)) != std::string_view::npos;
}

bool isValidShortName(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view name = text.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (name.empty() || name.size() > NameMax) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > ExtMax)) return false;
  auto valid = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char ch) { return isShortNameChar(static_cast<unsigned char>(ch)); });
  };
  return valid(name) && valid(ext);
}

AliasBasis aliasBasis(std::string_view hostName) {
  const std::size_t first = hostName.find_first_not_of('.');
  const std::string_view rest = first == std::string_view::npos ? std::string_view{} : hostName.substr(first);
  const std::size_t dot = rest.rfind('.');
  AliasBasis basis;
  appendAliasChars(rest.substr(0, dot), basis.base);
  if (dot != std::string_view::npos) appendAliasChars(rest.substr(dot + 1), basis.ext);
  return basis;
}

std::string formatAlias(const AliasBasis& basis, unsigned number) {
  const std::string tail = "~" + std::to_string(number);
  // "~1" leaves six characters of the name; "~10" five, and so on.
  const std::size_t room = NameMax > tail.size() ? NameMax - tail.size() : 0;
  std::string alias = basis.base.substr(0, room);
  alias += tail;
  if (!basis.ext.empty()) {
    alias += '.';
    alias += basis.ext.substr(0, ExtMax);
  }
  return alias;
}

void toFcbName(std::string_view shortName, char out[11]) {
  std::memset(out, ' ', 11);
  if (shortName == "." || shortName == "..") {
    std::memcpy(out, shortName.data(), shortName.size());
    return;
  }
  const std::size_t dot = shortName.find('.');
  const std::string_view name = shortName.substr(0, std::min(dot, NameMax));
  std::memcpy(out, name.data(), std::min(name.size(), NameMax));
  if (dot != std::string_view::npos) {
    const std::string_view ext = shortName.substr(dot + 1);
    std::memcpy(out + NameMax, ext.data(), std::min(ext.size(), ExtMax));
  }
}

void ShortNameTable::assign(const std::vector<std::string>& present) {
  // A directory listed again usually holds no name that is new to it.
  if (std::all_of(present.begin(), present.end(), [this](const std::string& name) { return byHost_.count(name) != 0; })) return;

  std::vector<std::string> upper;
  upper.reserve(present.size());
  for (const std::string& name : present) upper.push_back(upperAscii(name));
  // The valid upper-case forms of this pass, sorted, twins kept: a form
  // that appears twice is a case twin.
  std::vector<std::string_view> validForms;
  for (const std::string& form : upper) {
    if (isValidShortName(form)) validForms.push_back(form);
  }
  std::sort(validForms.begin(), validForms.end());
  auto formCount = [&validForms](std::string_view form) {
    const auto range = std::equal_range(validForms.begin(), validForms.end(), form);
    return range.second - range.first;
  };

  // Plain names first, so that no alias given in this pass takes a name
  // that a valid host name of the same pass would have had.
  std::vector<std::size_t> needAlias;
  for (std::size_t i = 0; i < present.size(); ++i) {
    if (byHost_.count(present[i]) != 0) continue;
    const std::string& form = upper[i];
    if (isValidShortName(form) && formCount(form) == 1 && taken_.count(form) == 0) {
      byHost_.emplace(present[i], form);
      taken_.insert(form);
    } else {
      needAlias.push_back(i);
    }
  }
  for (std::size_t i : needAlias) {
    const AliasBasis basis = aliasBasis(present[i]);
    for (unsigned number = 1;; ++number) {
      std::string alias = formatAlias(basis, number);
      if (taken_.count(alias) == 0 && !std::binary_search(validForms.begin(), validForms.end(), std::string_view(alias))) {
        taken_.insert(alias);
        byHost_.emplace(present[i], std::move(alias));
        break;
      }
    }
  }
}

const std::string* ShortNameTable::find(const std::string& hostName) const {
  const auto it = byHost_.find(hostName);
  return it == byHost_.end() ? nullptr : &it->second;
}

}  // namespace dos::names83
