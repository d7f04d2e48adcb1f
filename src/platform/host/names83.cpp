// 8.3 names and VFAT-style aliases.
#include "platform/host/names83.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "platform/host/paths.h"

namespace dos::names83 {

using host::Device;
using host::deviceOfName;

namespace {

constexpr std::size_t NameMax = 8;
constexpr std::size_t ExtMax = 3;
constexpr std::string_view Punctuation = "!#$%&'()-@^_`{}~";
// The table keeps its texts in blocks that never move, of these sizes.
constexpr std::size_t FirstTextBlock = 256;
constexpr std::size_t TextBlock = 64 * 1024;

char upperChar(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }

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

namespace {

// Which bytes DOS allows in a name.
constexpr std::array<bool, 256> ShortNameChars = [] {
  std::array<bool, 256> table{};
  for (int ch = 'A'; ch <= 'Z'; ++ch) table[static_cast<std::size_t>(ch)] = true;
  for (int ch = 'a'; ch <= 'z'; ++ch) table[static_cast<std::size_t>(ch)] = true;
  for (int ch = '0'; ch <= '9'; ++ch) table[static_cast<std::size_t>(ch)] = true;
  for (const char ch : Punctuation) table[static_cast<unsigned char>(ch)] = true;
  return table;
}();

}  // namespace

bool isShortNameChar(unsigned char ch) { return ShortNameChars[ch]; }

bool isValidShortName(std::string_view text) {
  // NAME: 1 to 8 valid characters; then, optionally, "." and 1 to 3 more.
  std::size_t i = 0;
  while (i < text.size() && ShortNameChars[static_cast<unsigned char>(text[i])]) ++i;
  if (i == 0 || i > NameMax) return false;
  if (i == text.size()) return true;
  if (text[i] != '.') return false;
  const std::size_t ext = ++i;
  while (i < text.size() && ShortNameChars[static_cast<unsigned char>(text[i])]) ++i;
  return i == text.size() && i > ext && i - ext <= ExtMax;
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

namespace {

constexpr std::uint64_t EachByte = 0x0101010101010101u;

// Up to eight bytes of text from at as one number, low byte first, the
// rest zero. A short piece is read in whole loads that may overlap (their
// common bytes agree, so or-ing them is exact): a copy of a few bytes
// into a word read back at once would stall on every name.
std::uint64_t loadWord(const char* at, std::size_t count) {
  auto load32 = [](const char* from) {
    std::uint32_t part = 0;
    std::memcpy(&part, from, sizeof part);
    return std::uint64_t{part};
  };
  if (count == 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
  }
  if (count >= 4) return load32(at) | (load32(at + count - 4) << (8 * (count - 4)));
  if (count == 0) return 0;
  auto byte = [at](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(at[i])}; };
  return byte(0) | (byte(count / 2) << (8 * (count / 2))) | (byte(count - 1) << (8 * (count - 1)));
}

// The ASCII letters a to z of the eight bytes of word upper-cased.
std::uint64_t upperWord(std::uint64_t word) {
  const std::uint64_t low7 = word & (0x7F * EachByte);
  const std::uint64_t fromA = low7 + (0x80 - 'a') * EachByte;       // bit 7 set where the byte is 'a' or more
  const std::uint64_t pastZ = low7 + (0x80 - 'z' - 1) * EachByte;   // bit 7 set where it is past 'z'
  const std::uint64_t lower = fromA & ~pastZ & ~word & (0x80 * EachByte);
  return word - (lower >> 2);
}

template <bool Folded>
std::uint64_t hashWords(std::string_view name) {
  std::uint64_t hash = 0x9E3779B97F4A7C15u ^ name.size();
  for (std::size_t at = 0; at < name.size(); at += 8) {
    std::uint64_t word = loadWord(name.data() + at, std::min<std::size_t>(8, name.size() - at));
    if (Folded) word = upperWord(word);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
    hash ^= hash >> 32;
  }
  return hash ^ (hash >> 29);
}

}  // namespace

std::uint64_t hashName(std::string_view name) { return hashWords<false>(name); }

std::uint64_t hashNameFolded(std::string_view name) { return hashWords<true>(name); }

std::uint32_t ShortNameTable::add(std::string_view host, std::uint64_t hostHash, std::string_view shortName,
                                  std::uint64_t shortHash) {
  const bool same = host == shortName;
  const std::size_t length = host.size() + (same ? 0 : shortName.size());
  if (length > blockFree_) {
    // Blocks start small, since most directories hold few names, and
    // double up to a limit.
    const std::size_t grown = blocks_.empty() ? FirstTextBlock : std::min(TextBlock, 2 * blockSize_);
    blockSize_ = std::max(grown, length);
    blocks_.emplace_back(new char[blockSize_]);
    blockFree_ = blockSize_;
  }
  const std::size_t offset = blockSize_ - blockFree_;
  char* text = blocks_.back().get() + offset;
  blockFree_ -= length;
  std::memcpy(text, host.data(), host.size());
  if (!same) std::memcpy(text + host.size(), shortName.data(), shortName.size());
  const auto number = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back(Entry{static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint16_t>(offset),
                           static_cast<std::uint16_t>(host.size()),
                           same ? SameAsHost : static_cast<std::uint8_t>(shortName.size())});
  // An index that is up to date takes the entry now, its hash being known;
  // one that lags behind takes it when it is next brought up.
  if (hostIndexed_ == number) {
    byHost_.insert(number, hostHash, [this](std::uint32_t n) { return hashName(hostName(n)); });
    ++hostIndexed_;
  }
  if (shortIndexed_ == number) {
    byShort_.insert(number, shortHash, [this](std::uint32_t n) { return hashName(this->shortName(n)); });
    ++shortIndexed_;
  }
  return number;
}

void ShortNameTable::indexHostNames() const {
  if (hostIndexed_ == entries_.size()) return;
  auto hashOf = [this](std::uint32_t n) { return hashName(hostName(n)); };
  byHost_.reserve(entries_.size(), hashOf);
  for (; hostIndexed_ < entries_.size(); ++hostIndexed_) byHost_.insert(hostIndexed_, hashOf(hostIndexed_), hashOf);
}

void ShortNameTable::indexShortNames() const {
  if (shortIndexed_ == entries_.size()) return;
  auto hashOf = [this](std::uint32_t n) { return hashName(shortName(n)); };
  byShort_.reserve(entries_.size(), hashOf);
  for (; shortIndexed_ < entries_.size(); ++shortIndexed_) byShort_.insert(shortIndexed_, hashOf(shortIndexed_), hashOf);
}

std::uint32_t ShortNameTable::numberOf(std::string_view host) const { return numberOf(host, hashName(host)); }

std::uint32_t ShortNameTable::numberOf(std::string_view host, std::uint64_t hash) const {
  indexHostNames();
  const std::size_t slot = byHost_.find(hash, [&](std::uint32_t n) { return hostName(n) == host; });
  return slot == SlotIndex::NotFound ? None : byHost_.numberAt(slot);
}

std::uint32_t ShortNameTable::numberOfShort(std::string_view name) const { return numberOfShort(name, hashName(name)); }

std::uint32_t ShortNameTable::numberOfShort(std::string_view name, std::uint64_t hash) const {
  indexShortNames();
  const std::size_t slot = byShort_.find(hash, [&](std::uint32_t n) { return shortName(n) == name; });
  return slot == SlotIndex::NotFound ? None : byShort_.numberAt(slot);
}

std::string_view ShortNameTable::find(std::string_view host) const {
  const std::uint32_t number = numberOf(host);
  return number == None ? std::string_view{} : shortName(number);
}

void ShortNameTable::assign(const std::vector<std::string>& present) {
  const std::vector<std::string_view> views(present.begin(), present.end());
  std::vector<std::uint32_t> numbers;
  assign(views, numbers, AliasOrder::AsGiven);
}

namespace {

// True when upper (upper case) is the upper-case form of name.
bool isUpperFormOf(std::string_view upper, std::string_view name) {
  if (upper.size() != name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (upperChar(name[i]) != upper[i]) return false;
  }
  return true;
}

// True when two names have the same upper-case form.
bool sameUpperForm(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperChar(a[i]) != upperChar(b[i])) return false;
  }
  return true;
}

}  // namespace

void ShortNameTable::assign(const std::vector<std::string_view>& present, std::vector<std::uint32_t>& numbers,
                            AliasOrder order) {
  // A directory read again usually holds no name that is new to it; one
  // read for the first time holds nothing but new names, and no name
  // given before can stand in the way of a plain one.
  const bool firstPass = entries_.empty();
  numbers.assign(present.size(), None);
  if (present.empty()) return;
  // The names new to the table, by position in present: in a first pass
  // every one, without a list of them.
  std::vector<std::uint32_t> fresh;
  if (firstPass) {
    // The plain names of a first pass go in unindexed (see add).
    hostIndexed_ = None;
    shortIndexed_ = None;
  } else {
    for (std::size_t i = 0; i < present.size(); ++i) {
      numbers[i] = numberOf(present[i]);
      if (numbers[i] == None) fresh.push_back(static_cast<std::uint32_t>(i));
    }
    if (fresh.empty()) return;
  }
  const std::size_t freshCount = firstPass ? present.size() : fresh.size();
  auto freshAt = [&](std::size_t k) { return firstPass ? static_cast<std::uint32_t>(k) : fresh[k]; };
  entries_.reserve(entries_.size() + freshCount);

  // The valid upper-case forms of this pass: no alias may take any of
  // them, and a form that two names share is a case twin. Case does not
  // change whether a name is valid, and the folded hash of a name is the
  // hash of its upper-case form, so the forms need not be made; the index
  // files each form under the first name that has it.
  enum : std::uint8_t { Invalid, Unique, Twin };
  std::vector<std::uint8_t> formKind(present.size(), Invalid);
  SlotIndex validForms;
  validForms.reserve(present.size(), [](std::uint32_t) { return std::uint64_t{0}; });
  auto hashOfForm = [&](std::uint32_t first) { return hashNameFolded(present[first]); };
  // In a big directory the slot of each form is a miss in the cache; the
  // hashes are made a few names ahead, and their slots asked for then.
  constexpr std::size_t Ahead = 8;
  std::array<std::uint64_t, Ahead> aheadHashes{};
  for (std::size_t i = 0; i < std::min(Ahead, present.size()); ++i) {
    aheadHashes[i] = hashNameFolded(present[i]);
    validForms.prefetch(aheadHashes[i]);
  }
  for (std::size_t i = 0; i < present.size(); ++i) {
    const std::string_view name = present[i];
    const std::uint64_t hash = aheadHashes[i % Ahead];
    if (i + Ahead < present.size()) {
      aheadHashes[i % Ahead] = hashNameFolded(present[i + Ahead]);
      validForms.prefetch(aheadHashes[i % Ahead]);
    }
    // A host file named like a device (con.log, Nul.txt, prn) is shown
    // under an alias: its plain name, typed, means the device, so only
    // the alias can reach the file.
    if (!isValidShortName(name) || deviceOfName(name) != Device::None) continue;
    const std::size_t slot = validForms.find(hash, [&](std::uint32_t first) { return sameUpperForm(name, present[first]); });
    if (slot == SlotIndex::NotFound) {
      validForms.insert(static_cast<std::uint32_t>(i), hash, hashOfForm);
      formKind[i] = Unique;
    } else {
      formKind[validForms.numberAt(slot)] = Twin;
      formKind[i] = Twin;
    }
  }
  auto isPresentForm = [&](std::string_view upper) {
    return validForms.find(hashName(upper), [&](std::uint32_t first) { return isUpperFormOf(upper, present[first]); }) !=
           SlotIndex::NotFound;
  };

  // Plain names first, so that no alias given in this pass takes a name
  // that a valid host name of the same pass would have had. Whether a name
  // is plain does not depend on the order: only a name of the same form
  // could take its form first, and then the form is a twin.
  // A plain name is at most 12 characters, and its hash is the folded
  // hash of the host name; a host name without lower-case letters is its
  // own upper-case form and hashes alike.
  std::vector<std::uint32_t> needAlias;
  std::array<char, NameMax + 1 + ExtMax> upperText{};
  for (std::size_t k = 0; k < freshCount; ++k) {
    const std::uint32_t i = freshAt(k);
    if (formKind[i] == Unique) {
      const std::string_view name = present[i];
      bool hadLower = false;
      for (std::size_t c = 0; c < name.size(); ++c) {
        upperText[c] = upperChar(name[c]);
        hadLower |= upperText[c] != name[c];
      }
      const std::string_view upper(upperText.data(), name.size());
      if (firstPass) {
        // The indexes take no entry in a first pass (see add): no hash.
        numbers[i] = add(name, 0, upper, 0);
        continue;
      }
      const std::uint64_t hash = hashNameFolded(name);
      if (numberOfShort(upper, hash) == None) {
        numbers[i] = add(name, hadLower ? hashName(name) : hash, upper, hash);
        continue;
      }
    }
    needAlias.push_back(i);
  }
  if (firstPass) {
    hostIndexed_ = 0;
    shortIndexed_ = 0;
    if (needAlias.empty()) return;
  }

  if (order == AliasOrder::ByHostName) {
    std::sort(needAlias.begin(), needAlias.end(), [&](std::uint32_t a, std::uint32_t b) { return present[a] < present[b]; });
  }

  // An alias is made of the first six characters of the base, the number
  // and the first three of the extension, so names that agree there try
  // the same aliases; as nothing is freed within a pass, the next one
  // starts where the last one stopped.
  std::unordered_map<std::string, unsigned> nextNumber;
  for (const std::uint32_t i : needAlias) {
    if (numberOf(present[i]) != None) {
      numbers[i] = numberOf(present[i]);   // the same name twice in present
      continue;
    }
    const AliasBasis basis = aliasBasis(present[i]);
    std::string key = basis.base.substr(0, NameMax - 2);
    key += '.';
    key += basis.ext.substr(0, ExtMax);
    unsigned& number = nextNumber.try_emplace(std::move(key), 1u).first->second;
    for (;; ++number) {
      const std::string alias = formatAlias(basis, number);
      if (numberOfShort(alias) == None && !isPresentForm(alias)) {
        numbers[i] = add(present[i], hashName(present[i]), alias, hashName(alias));
        ++number;
        break;
      }
    }
  }
}

}  // namespace dos::names83
