// The manual page doc/vordel.1: it must format without a complaint from the
// man-page checkers, and the prompts and messages it quotes must be the
// program's own, word for word, so that a user can look up what the screen
// shows.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "install/run_command.h"

namespace {

using install_test::findProgram;
using install_test::readFile;
using install_test::runCommand;

std::string manualPage() { return std::string(VORDEL_SOURCE_DIR) + "/doc/vordel.1"; }

// Every checker that is installed must find nothing to report: no error,
// no warning, no style remark.
struct Checker {
  const char* program;
  std::vector<std::string> options;
};

TEST(ManualPage, CheckersFindNothingToReport) {
  const Checker checkers[] = {
      {"mandoc", {"-T", "lint", "-W", "all"}},
      {"groff", {"-man", "-ww", "-z"}},
  };
  int ran = 0;
  for (const Checker& checker : checkers) {
    if (!findProgram(checker.program)) continue;
    std::vector<std::string> words{checker.program};
    words.insert(words.end(), checker.options.begin(), checker.options.end());
    words.push_back(manualPage());
    const install_test::Output out = runCommand(words);
    EXPECT_EQ(out.status, 0) << checker.program;
    EXPECT_EQ(out.text, "") << checker.program;
    ++ran;
  }
  if (ran == 0) GTEST_SKIP() << "neither mandoc nor groff is installed";
}

// The page's title line names the release it documents; a release that
// moves on without the page shows an old number to every reader.
TEST(ManualPage, TitleNamesTheProgramsVersion) {
  const std::string page = readFile(manualPage());
  const std::string version = runCommand({VORDEL_BINARY, "--version"}).text;
  const std::size_t open = version.rfind('(');
  const std::size_t close = version.rfind(')');
  ASSERT_TRUE(open != std::string::npos && close > open) << version;
  const std::string number = version.substr(open + 1, close - open - 1);
  const std::string title = page.substr(0, page.find('\n'));
  EXPECT_NE(title.find("\"VORDEL " + number + "\""), std::string::npos) << title << " / " << version;
}

// The text a roff macro line shows: its arguments (quoted ones may hold
// blanks, "" inside quotes is one quote) joined by blanks, with the escapes
// the page uses turned into the characters they print.
std::string shownText(std::string_view line) {
  std::size_t space = line.find(' ');
  std::string_view rest = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < rest.size()) {
    if (rest[i] == ' ') {
      ++i;
      continue;
    }
    std::string word;
    if (rest[i] == '"') {
      for (++i; i < rest.size(); ++i) {
        if (rest[i] == '"') {
          if (i + 1 < rest.size() && rest[i + 1] == '"') {
            word += '"';
            ++i;
            continue;
          }
          ++i;
          break;
        }
        word += rest[i];
      }
    } else {
      while (i < rest.size() && rest[i] != ' ') word += rest[i++];
    }
    words.push_back(word);
  }
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;

  static const std::pair<std::string_view, std::string_view> Escapes[] = {
      {"\\(dq", "\""}, {"\\(ga", "`"}, {"\\-", "-"}, {"\\&", ""}, {"\\ ", " "}, {"\\e", "\\"},
  };
  std::string shown;
  for (std::size_t at = 0; at < joined.size();) {
    bool replaced = false;
    for (const auto& [escape, text] : Escapes) {
      if (std::string_view(joined).substr(at, escape.size()) == escape) {
        shown += text;
        at += escape.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) shown += joined[at++];
  }
  return shown;
}

// The tags (the line after .TP or .TQ) of one section of the page.
std::vector<std::string> sectionTags(const std::string& page, std::string_view section) {
  std::vector<std::string> tags;
  bool inside = false;
  bool tagNext = false;
  std::size_t start = 0;
  while (start < page.size()) {
    std::size_t end = page.find('\n', start);
    if (end == std::string::npos) end = page.size();
    const std::string_view line(page.data() + start, end - start);
    start = end + 1;
    if (line.substr(0, 4) == ".SH ") {
      inside = line.substr(4) == section;
      continue;
    }
    if (!inside) continue;
    if (tagNext) tags.push_back(shownText(line));
    tagNext = line == ".TP" || line == ".TQ";
  }
  return tags;
}

// The program's texts: the runs of text characters in the executable (as
// strings(1) finds them; a literal need not follow a NUL), without the
// bells, line ends and blanks that frame them on the screen.
std::vector<std::string> programTexts() {
  const std::string binary = readFile(VORDEL_BINARY);
  const auto isText = [](char ch) {
    return (ch >= ' ' && ch <= '~') || ch == '\a' || ch == '\b' || ch == '\t' || ch == '\n' || ch == '\r';
  };
  std::vector<std::string> texts;
  std::size_t start = 0;
  while (start < binary.size()) {
    std::size_t end = start;
    while (end < binary.size() && isText(binary[end])) ++end;
    std::string_view run(binary.data() + start, end - start);
    start = end + 1;
    const auto keep = [&texts](std::string_view text) {
      const std::size_t first = text.find_first_not_of("\a\r\n ");
      const std::size_t last = text.find_last_not_of("\a\r\n ");
      if (first == std::string_view::npos || last - first < 3) return;
      texts.emplace_back(text.substr(first, last - first + 1));
    };
    keep(run);
    // A constant of text-like bytes (a fill of '?', say) may lie just
    // before a prompt with no NUL between them, depending on how the
    // linker lays them out; the prompt after its leading blanks is kept too.
    const std::size_t blanks = run.rfind("  ");
    if (blanks != std::string_view::npos && blanks > 0) keep(run.substr(blanks));
  }
  return texts;
}

// Whether the page's text is what the program's text prints. A printf
// conversion in the program's text stands for one word of the page without
// blanks (NAME, N, 1024, file); a text that is mostly conversions ("%s")
// matches nothing, so that it cannot pass any line of the page.
bool printsAs(const std::string& programText, const std::string& shown) {
  const std::size_t conversion = programText.find('%');
  if (conversion == std::string::npos) return programText == shown;
  if (shown.compare(0, conversion, programText, 0, conversion) != 0) return false;
  static const std::regex Conversion("%[-+ #0]*[0-9]*(\\.[0-9]+)?(hh|h|ll|l|z)?[cdisuxX]");
  static const std::regex Special("[.^$|()\\[\\]{}*+?\\\\]");
  std::string pattern;
  std::size_t literal = 0;
  std::size_t at = 0;
  for (std::sregex_iterator it(programText.begin(), programText.end(), Conversion), done; it != done; ++it) {
    const std::size_t position = static_cast<std::size_t>(it->position());
    const std::string piece = programText.substr(at, position - at);
    if (shown.find(piece) == std::string::npos) return false;   // cheap before the regex
    pattern += std::regex_replace(piece, Special, "\\$&");
    pattern += "[A-Za-z0-9.~]+";
    literal += piece.size();
    at = position + static_cast<std::size_t>(it->length());
  }
  const std::string tail = programText.substr(at);
  if (shown.find(tail) == std::string::npos) return false;
  pattern += std::regex_replace(tail, Special, "\\$&");
  literal += tail.size();
  return literal >= 4 && std::regex_match(shown, std::regex(pattern));
}

// A prompt or message quoted in the page that the program does not print
// (a word changed, a blank or a question mark lost) sends a user looking
// for the wrong text. NAME, N and the like in the page stand where the
// program fills in a name or a number.
TEST(ManualPage, QuotedPromptsAndMessagesAreThoseTheProgramPrints) {
  const std::string page = readFile(manualPage());
  ASSERT_FALSE(page.empty()) << manualPage();
  const std::vector<std::string> texts = programTexts();
  ASSERT_FALSE(texts.empty());

  for (const char* section : {"PROMPTS", "DIAGNOSTICS"}) {
    const std::vector<std::string> tags = sectionTags(page, section);
    EXPECT_FALSE(tags.empty()) << section << ": the section's entries were not found";
    for (const std::string& tag : tags) {
      bool found = false;
      for (const std::string& text : texts) {
        if (printsAs(text, tag)) {
          found = true;
          break;
        }
      }
      EXPECT_TRUE(found) << section << ": the program prints no text \"" << tag << "\"";
    }
  }
}

}  // namespace
