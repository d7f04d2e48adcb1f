// The name parser (29h, parseFcb), the mask matcher and entryName on any
// text and any stored names.
//
// Input: the mask's text, a newline, then 11-byte stored names (NAME+EXT as
// the catalogue holds them, any bytes).
//
// Checked: the parse reads nothing past the text (the text is the input's
// own bytes, so AddressSanitizer sees any read beyond it) and consumes no
// more than it; each field is printable characters other than blanks, in
// upper case, padded with blanks; parseFcb fails exactly on a bad drive or
// a blank name; matchMask agrees with a reference matcher of the
// 11-character form, and both of its forms agree; a name read back from
// its own entryName gives the same 11 characters and matches them.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "catalogue/paths.h"
#include "fuzz_support.h"

namespace {

constexpr std::string_view Terminators = ":.;,=+ \t/\\\"[]<>|";

bool isTerminator(unsigned char ch) { return ch < 0x20 || Terminators.find(static_cast<char>(ch)) != std::string_view::npos; }

// Each position: '?' takes any character; any other character must equal
// the stored one with bit 7 cleared.
bool referenceMatch(const char mask[11], const char name[11]) {
  std::size_t matched = 0;
  while (matched < 11 && (mask[matched] == '?' || mask[matched] == (name[matched] & 0x7F))) ++matched;
  return matched == 11;
}

void checkField(const char* field, std::size_t length, std::string_view text) {
  std::size_t used = 0;
  while (used < length && field[used] != ' ') ++used;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char ch = static_cast<unsigned char>(field[i]);
    if (i >= used) {
      FUZZ_CHECK(ch == ' ', "\"%s\": a field goes on after its blank", std::string(text).c_str());
    } else {
      FUZZ_CHECK(!isTerminator(ch) && ch != '*' && !(ch >= 'a' && ch <= 'z'), "\"%s\": the field holds %02X",
                 std::string(text).c_str(), ch);
    }
  }
}

void checkParse(std::string_view text, Fcb& block) {
  const dos::ParsedName parsed = dos::parseFileName(text);
  FUZZ_CHECK(parsed.consumed <= text.size(), "the parse consumed %zu of %zu", parsed.consumed, text.size());
  FUZZ_CHECK(parsed.status == 0 || parsed.status == 1 || parsed.status == 0xFF, "status %d", parsed.status);
  checkField(parsed.name, 8, text);
  checkField(parsed.name + 8, 3, text);
  const bool wild = std::find(parsed.name, parsed.name + 11, '?') != parsed.name + 11;
  if (wild) FUZZ_CHECK(parsed.status != 0, "status 0 for a mask with '?'");
  if (parsed.status == 1) {
    FUZZ_CHECK(text.find_first_of("?*") != std::string_view::npos, "status 1 for \"%s\", with no wildcard",
               std::string(text).c_str());
  }

  const int answer = parseFcb(block, text);
  FUZZ_CHECK(std::memcmp(block.name, parsed.name, 11) == 0, "parseFcb and 29h disagree");
  const bool blankName = std::all_of(block.name, block.name + 8, [](char ch) { return ch == ' '; });
  FUZZ_CHECK(answer == ((parsed.status == 0xFF || blankName) ? 1 : 0), "parseFcb answered %d", answer);
}

// A stored name that entryName writes out and the parser reads back as it
// was: every character, bit 7 cleared, plain and in upper case, and each
// field a run of characters padded with blanks.
bool readsBack(const char name[11]) {
  for (int field = 0; field < 2; ++field) {
    const int from = field == 0 ? 0 : 8;
    const int to = field == 0 ? 8 : 11;
    bool blank = false;
    for (int i = from; i < to; ++i) {
      const unsigned char ch = static_cast<unsigned char>(name[i] & 0x7F);
      if (ch == ' ') {
        blank = true;
      } else if (blank || isTerminator(ch) || ch == '*' || (ch >= 'a' && ch <= 'z')) {
        return false;
      }
    }
  }
  return (name[0] & 0x7F) != ' ';
}

void checkName(const char mask[11], const char name[11], std::string_view maskText) {
  const bool matched = matchMask(mask, name);
  FUZZ_CHECK(matched == referenceMatch(mask, name), "\"%s\" %s \"%.11s\" but the reference says otherwise",
             std::string(maskText).c_str(), matched ? "matches" : "does not match", name);
  FileEntry entry{};
  std::memcpy(entry.name.data(), name, 8);
  std::memcpy(entry.ext.data(), name + 8, 3);
  FUZZ_CHECK(matchMask(mask, entry) == matched, "the entry form of matchMask disagrees on \"%.11s\"", name);

  const std::string written = entryName(name);
  FUZZ_CHECK(written == entryName(entry) && written.size() <= 12, "entryName of \"%.11s\" is \"%s\"", name,
             written.c_str());
  if (!readsBack(name)) return;
  Fcb back;
  FUZZ_CHECK(parseFcb(back, written) == 0, "\"%s\" does not parse back", written.c_str());
  char plain[11];
  for (int i = 0; i < 11; ++i) plain[i] = static_cast<char>(name[i] & 0x7F);
  FUZZ_CHECK(std::memcmp(back.name, plain, 11) == 0, "\"%.11s\" reads back from \"%s\" as \"%.11s\"", name,
             written.c_str(), back.name);
  FUZZ_CHECK(matchMask(back.name, name), "\"%s\" does not match the name it came from", written.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  const std::size_t newline = std::find(bytes, bytes + size, '\n') - bytes;
  const std::string_view maskText(bytes, newline);
  Fcb mask;
  checkParse(maskText, mask);
  Fcb everything;
  parseFcb(everything, "*.*");
  for (std::size_t at = newline + 1; at + 11 <= size && at < newline + 1 + 64 * 11; at += 11) {
    checkName(mask.name, bytes + at, maskText);
    FUZZ_CHECK(matchMask(everything.name, bytes + at), "*.* does not match \"%.11s\"", bytes + at);
  }
  return 0;
}
