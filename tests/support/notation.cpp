// The scenario-file notation for bytes that a text file cannot show plainly:
// <ESC>, <CR>, <^C>, <x9a> and the like, and the key-feeding markers.
#include <cctype>
#include <cstdlib>
#include <optional>

#include "support/scenario.h"

namespace scenario {
namespace {

struct Named {
  const char* name;
  char byte;
};
constexpr Named Names[] = {
    {"NUL", '\x00'}, {"BEL", '\x07'}, {"BS", '\x08'}, {"TAB", '\x09'}, {"LF", '\x0a'},
    {"CR", '\x0d'},  {"ESC", '\x1b'}, {"SP", ' '},    {"DEL", '\x7f'},
};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A token starting at text[pos] == '<': its length and the bytes it stands
// for, or nothing when the text there is no token.
struct Token {
  std::size_t length;
  std::string bytes;
};

std::optional<Token> tokenAt(std::string_view text, std::size_t pos, bool keys) {
  std::size_t close = text.find('>', pos + 1);
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view inner = text.substr(pos + 1, close - pos - 1);
  std::size_t len = close - pos + 1;
  for (const auto& n : Names)
    if (inner == n.name) return Token{len, std::string(1, n.byte)};
  if (inner.size() == 2 && inner[0] == '^') {
    char c = inner[1];
    if (c == '?') return Token{len, "\x7f"};
    if (c >= '@' && c <= '_') return Token{len, std::string(1, static_cast<char>(c - '@'))};
    if (c >= 'a' && c <= 'z') return Token{len, std::string(1, static_cast<char>(c - 'a' + 1))};
    return std::nullopt;
  }
  if (inner.size() == 3 && inner[0] == 'x' && hexValue(inner[1]) >= 0 && hexValue(inner[2]) >= 0)
    return Token{len, std::string(1, static_cast<char>(hexValue(inner[1]) * 16 + hexValue(inner[2])))};
  if (keys) {
    if (inner == "PAUSE") return Token{len, pause(100)};
    if (inner.size() > 6 && inner.substr(0, 6) == "PAUSE ") {
      std::string digits(inner.substr(6));
      char* end = nullptr;
      long ms = std::strtol(digits.c_str(), &end, 10);
      if (end && *end == '\0' && ms >= 0) return Token{len, pause(static_cast<int>(ms))};
      return std::nullopt;
    }
    if (inner.size() > 5 && inner.substr(0, 5) == "WAIT ") {
      // The waited-for text may itself use the notation ("<WAIT <ESC>[7m>"
      // cannot, since the first '>' ends the token; use <x3e> for '>').
      std::string want = decode(inner.substr(5), false, false);
      return Token{len, waitFor(want)};
    }
  }
  return std::nullopt;
}

}  // namespace

std::string decode(std::string_view text, bool keys, bool terminal) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '<') {
      if (auto t = tokenAt(text, i, keys)) {
        out += t->bytes;
        i += t->length - 1;
        continue;
      }
    }
    if (c == '\n' && terminal) out += '\r';
    out += c;
  }
  return out;
}

std::string visible(std::string_view bytes, bool terminal) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (terminal && c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out += '\n';
      ++i;
      continue;
    }
    if (c == '\n') {
      out += terminal ? "<LF>" : "\n";
      continue;
    }
    if (c == ' ') {
      // A space that ends a line would be lost to editors that trim lines.
      bool atLineEnd = i + 1 == bytes.size() || bytes[i + 1] == '\n' ||
                       (terminal && bytes[i + 1] == '\r');
      out += atLineEnd ? "<SP>" : " ";
      continue;
    }
    if (c == '<' && (tokenAt(bytes, i, true) || bytes.substr(i, 3) == "<#>")) {
      out += "<x3c>";
      continue;
    }
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
      continue;
    }
    bool named = false;
    for (const auto& n : Names) {
      if (static_cast<unsigned char>(n.byte) == c && c != ' ' && c != '\n') {
        out += std::string("<") + n.name + ">";
        named = true;
        break;
      }
    }
    if (named) continue;
    if (c < 0x20) {
      out += std::string("<^") + static_cast<char>(c + '@') + ">";
    } else {
      static const char hex[] = "0123456789abcdef";
      out += std::string("<x") + hex[c >> 4] + hex[c & 15] + ">";
    }
  }
  return out;
}

}  // namespace scenario
