// Reading and running scenario files (format: tests/scenarios/README.md).
#include "harness/scenario_file.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

#include "support/scenario.h"

namespace scenario {
namespace {

// Thrown by parseFail and by build with the scenario line in its text. runScenarioFile catches it
// as a std::exception and turns it into one failure that starts with the file name.
struct ParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One entry line of [tree] or [tree after], with its content resolved.
struct Entry {
  // Counted from 1 and kept after parsing, so that build can still name the line when making the
  // entry fails.
  int line = 0;
  std::string kind;                 // drive, dir, file, link, same
  std::string path;
  std::string target;               // link
  std::string attrs;
  // Left empty without a date; in [tree after] that makes expectedListing copy the date column
  // from the actual listing, so the date is not compared.
  std::optional<DosStamp> stamp;
  // stamp stays empty here too, but the date column is then compared with the date that the
  // freshly built expected tree shows.
  bool dateNew = false;             // date=new (after only)
  std::string content;
  bool anyContent = false;          // after only: content not compared
  // Read as octal, so mode=755 is stored as 493; -1 means not given, and build then leaves the
  // mode bits alone.
  int mode = -1;                    // mode=755
};

// What parseScenario read, before anything is built or run. The initial values hold wherever the
// file has no matching [run] line.
struct Scenario {
  std::string file;
  std::vector<Entry> tree, after;
  // Tells a missing [tree after] (the tree is not checked) from an empty one (only the drives of
  // [tree] are expected).
  bool hasAfter = false;
  // [run]
  std::string program;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> unset;
  std::string cwd;
  bool pty = false, awaitRaw = true, closeInput = true;
  // status is the exit status expected of the program; the other values are settings handed to the
  // run.
  int rows = 24, cols = 80, status = 0, timeoutMs = 30000, endSignal = 0;
  long long fileSizeLimit = -1;
  // Not empty means that the scenario is not run, which is why a bare skip line is stored as
  // "skipped".
  std::string skip;
  // Text sections, as written.
  std::optional<std::string> keys, output, errors, printer;
};

// Strips blanks and tabs only; a carriage return stays. Text of nothing but blanks gives an empty
// string, since a then meets b.
std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return std::string(s.substr(a, b - a));
}

// Being noreturn, it lets callers go on using the value they just checked without a return of
// their own.
[[noreturn]] void parseFail(int line, const std::string& why) {
  throw ParseError("line " + std::to_string(line) + ": " + why);
}

int toInt(const std::string& s, int line, const char* what) {
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 10);
  // The whole text must be a decimal number: for "12x" end stops at the x. Empty text needs its
  // own test, because strtol then leaves end on the terminator, which looks like success.
  if (s.empty() || *end != '\0') parseFail(line, std::string("bad ") + what + " \"" + s + "\"");
  return static_cast<int>(v);
}

// Deterministic filler for size= without text: the same bytes on every run,
// spread over all 256 values so that binary paths get exercised.
std::string fillerBytes(std::size_t n) {
  std::string out(n, '\0');
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    // Unsigned arithmetic wraps at 32 bits in the same way on every host. The low bits of such a
    // generator repeat quickly (bit 0 merely alternates), so the byte comes from bits 16 to 23:
    // the seed 12345 gives 3554416254, and its byte is DCh.
    x = x * 1103515245u + 12345u;
    out[i] = static_cast<char>((x >> 16) & 0xff);
  }
  return out;
}

// Reads in binary, so line ends arrive unchanged. An empty file gives an empty string and is no
// error. The line is only for the message; parseScenario passes 0 because no scenario line has
// been read yet.
std::string readFileOrThrow(const std::string& path, int line) {
  std::ifstream in(path, std::ios::binary);
  if (!in) parseFail(line, "cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Base of from= paths and value of ${DATA}. Without the macro the path is relative to the folder
// the tests are started in.
std::string testDataFolder() {
#ifdef VORDEL_TEST_DATA
  return VORDEL_TEST_DATA;
#else
  return "tests";
#endif
}

// Splits an entry line into tokens: words, "quoted words", and a final
// text=... that takes the rest of the line as it stands.
struct Tokens {
  std::vector<std::string> words;
  // Set even when nothing follows text=, so that a dir entry can refuse it in that case too.
  std::optional<std::string> text;
};

Tokens tokenize(const std::string& line, int lineNo) {
  Tokens t;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    // Tested only where a token starts, and before the quote test. The rest of the line is kept
    // with its blanks and quotes, so text= has to be the last option; a quoted word that begins
    // with text= remains an ordinary word.
    if (line.compare(i, 5, "text=") == 0) {
      t.text = line.substr(i + 5);
      break;
    }
    // A quote counts only at the start of a token and there is no escape for a quote inside. The
    // quotes are dropped: "A B.TXT" becomes one word of seven characters.
    if (line[i] == '"') {
      std::size_t close = line.find('"', i + 1);
      if (close == std::string::npos) parseFail(lineNo, "unclosed quote");
      t.words.push_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    t.words.push_back(line.substr(i, end - i));
    i = end;
  }
  return t;
}

DosStamp parseDate(const std::string& date, const std::string& time, int line) {
  DosStamp s;
  if (std::sscanf(date.c_str(), "%d-%d-%d", &s.year, &s.month, &s.day) != 3)
    parseFail(line, "bad date \"" + date + "\" (YYYY-MM-DD)");
  if (!time.empty()) {
    // HH:MM gives 2 and leaves the seconds at the default of DosStamp; with no time at all, the
    // whole time of day keeps its default.
    int n = std::sscanf(time.c_str(), "%d:%d:%d", &s.hour, &s.minute, &s.second);
    if (n < 2) parseFail(line, "bad time \"" + time + "\" (HH:MM or HH:MM:SS)");
  }
  return s;
}

// Parses one entry line; heredoc lines are taken from lines[next...].
Entry parseEntry(const std::vector<std::string>& lines, std::size_t& index, bool after) {
  // Taken before a heredoc moves index on, so that messages name the line where the entry starts.
  int lineNo = static_cast<int>(index + 1);
  Tokens t = tokenize(lines[index], lineNo);
  Entry e;
  e.line = lineNo;
  if (t.words.empty()) parseFail(lineNo, "empty entry");
  e.kind = t.words[0];
  if (e.kind == "same") {
    if (!after) parseFail(lineNo, "\"same\" belongs to [tree after]");
    return e;
  }
  if (e.kind == "drive") {
    // The cast is needed because isalpha is undefined for negative char values.
    if (t.words.size() != 2 || t.words[1].size() != 1 || !std::isalpha(static_cast<unsigned char>(t.words[1][0])))
      parseFail(lineNo, "drive takes one letter");
    e.path = t.words[1];
    return e;
  }
  if (e.kind != "dir" && e.kind != "file" && e.kind != "link")
    parseFail(lineNo, "unknown entry \"" + e.kind + "\" (drive, dir, file, link" + (after ? ", same)" : ")"));
  if (t.words.size() < 2) parseFail(lineNo, e.kind + " needs a path");
  e.path = decode(t.words[1]);
  if (e.kind == "link") {
    if (t.words.size() != 4 || t.words[2] != "->") parseFail(lineNo, "link PATH -> TARGET");
    e.target = decode(t.words[3]);
    return e;
  }
  std::string date, time, from;
  long long size = -1;
  bool crlf = false;
  std::optional<std::string> heredoc;
  // Options may come in any order: date, time, size and content are only collected here and
  // combined after the loop.
  for (std::size_t w = 2; w < t.words.size(); ++w) {
    const std::string& word = t.words[w];
    // Splits at the first '=', so a value may itself contain one. A word without '=' is its own
    // key with an empty value.
    std::size_t eq = word.find('=');
    std::string key = eq == std::string::npos ? word : word.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
    // <<END makes END the closing line. A bare << has no closing word and falls through to the
    // unknown-option error.
    if (word.rfind("<<", 0) == 0 && word.size() > 2) {
      heredoc = word.substr(2);
    } else if (key == "attrs") {
      e.attrs = value;
    } else if (key == "date") {
      date = value;
    } else if (key == "time") {
      time = value;
    } else if (key == "size" && e.kind == "file") {
      size = toInt(value, lineNo, "size");
    } else if (key == "from" && e.kind == "file") {
      from = value;
    } else if (key == "mode") {
      e.mode = static_cast<int>(std::strtol(value.c_str(), nullptr, 8));
    } else if (word == "crlf" && e.kind == "file") {
      crlf = true;
    } else if (word == "any" && after && e.kind == "file") {
      e.anyContent = true;
    } else {
      parseFail(lineNo, "unknown option \"" + word + "\"");
    }
  }
  // date=new is special in [tree after] only; in [tree] the word goes to parseDate and fails as a
  // bad date.
  if (after && date == "new") {
    e.dateNew = true;
  } else if (!date.empty()) {
    e.stamp = parseDate(date, time, lineNo);
  } else if (!time.empty()) {
    parseFail(lineNo, "time= needs date=");
  }
  if (e.kind == "dir") {
    if (t.text || heredoc) parseFail(lineNo, "a dir has no content");
    return e;
  }
  // The order of the steps matters: text=, heredoc lines and the from= file are joined, then crlf
  // adds its CRs, and size= cuts or repeats the result last, so it counts the added CRs. A heredoc
  // line "a" with crlf and size=5 gives "a\r\na\r".
  std::string content;
  if (t.text) content = decode(*t.text);
  if (heredoc) {
    // index is the loop variable of parseScenario. It ends on the closing line, and the caller's
    // own increment then steps past it. Lines in between are content even when blank or starting
    // with '#'; the closing line must match exactly, blanks included.
    for (++index;; ++index) {
      if (index >= lines.size()) parseFail(lineNo, "no line \"" + *heredoc + "\" ends the content");
      if (lines[index] == *heredoc) break;
      content += decode(lines[index]) + "\n";
    }
  }
  // The bytes of the data file are added as they are, without decode, so binary data survives.
  if (!from.empty()) content += readFileOrThrow(testDataFolder() + "/" + from, lineNo);
  if (crlf) {
    std::string out;
    for (std::size_t i = 0; i < content.size(); ++i) {
      // A line feed that already follows a CR is left alone, so CR LF content does not become CR
      // CR LF.
      if (content[i] == '\n' && (i == 0 || content[i - 1] != '\r')) out += '\r';
      out += content[i];
    }
    content = out;
  }
  if (size >= 0) {
    std::size_t n = static_cast<std::size_t>(size);
    // Empty content must take the filler: the repeating loop below would add nothing on each round
    // and never end.
    if (content.empty()) {
      content = fillerBytes(n);
    } else {
      std::string out;
      out.reserve(n);
      while (out.size() < n) out += content.substr(0, n - out.size());
      content = out;
    }
  }
  e.content = content;
  return e;
}

// Takes INT, SIGINT or a plain number. The number is read from the full name, so 9 is accepted and
// SIG9 is an error.
int signalNumber(const std::string& name, int line) {
  static const std::map<std::string, int> names = {
      {"HUP", SIGHUP}, {"INT", SIGINT}, {"TERM", SIGTERM}, {"QUIT", SIGQUIT}, {"KILL", SIGKILL}};
  std::string n = name.rfind("SIG", 0) == 0 ? name.substr(3) : name;
  auto it = names.find(n);
  if (it != names.end()) return it->second;
  return toInt(name, line, "signal");
}

// arg, args, env and unset lines add up in file order; for the other words a later line replaces
// an earlier one.
void parseRunLine(Scenario& s, const std::string& raw, int lineNo) {
  std::string line = trim(raw);
  std::size_t sp = line.find_first_of(" \t");
  std::string key = line.substr(0, sp);
  std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
  // arg keeps its text exactly (one blank after the word), others are trimmed.
  std::string value = trim(rest);
  if (key == "arg") {
    // Works on raw, not on the trimmed line, to keep trailing blanks. Skipping four characters
    // drops the word and one separator: "arg  x " passes " x ", and "arg" alone passes an empty
    // argument.
    std::size_t at = raw.find("arg");
    std::string exact = raw.size() > at + 4 ? raw.substr(at + 4) : "";
    s.args.push_back(exact);
  } else if (key == "args") {
    std::istringstream words(value);
    for (std::string w; words >> w;) s.args.push_back(w);
  } else if (key == "env") {
    // The first '=' divides, so A=b=c sets A to "b=c". An empty value is allowed, an empty name is
    // not.
    std::size_t eq = value.find('=');
    if (eq == std::string::npos || eq == 0) parseFail(lineNo, "env NAME=VALUE");
    s.env.push_back({value.substr(0, eq), value.substr(eq + 1)});
  } else if (key == "unset") {
    s.unset.push_back(value);
  } else if (key == "cwd") {
    s.cwd = value;
  } else if (key == "program") {
    s.program = value;
  } else if (key == "pty") {
    s.pty = true;
  } else if (key == "no-raw-wait") {
    s.awaitRaw = false;
  } else if (key == "open-input") {
    s.closeInput = false;
  } else if (key == "size") {
    if (std::sscanf(value.c_str(), "%dx%d", &s.rows, &s.cols) != 2) parseFail(lineNo, "size ROWSxCOLS");
  } else if (key == "status") {
    s.status = toInt(value, lineNo, "status");
  } else if (key == "timeout") {
    s.timeoutMs = toInt(value, lineNo, "timeout");
  } else if (key == "signal") {
    s.endSignal = signalNumber(value, lineNo);
  } else if (key == "filesize-limit") {
    s.fileSizeLimit = toInt(value, lineNo, "filesize-limit");
  } else if (key == "skip") {
    s.skip = value.empty() ? "skipped" : value;
  } else {
    parseFail(lineNo, "unknown [run] line \"" + key + "\"");
  }
}

// The '[' must stand in the first column, though blanks may follow the ']'. Only known names
// count, so a line such as "[menu]" inside [output] remains output, whereas "[run]" there would
// end the section.
bool isHeader(const std::string& line, std::string& name) {
  static const std::set<std::string> known = {"tree", "run", "keys", "output", "errors", "printer",
                                              "tree after"};
  std::string t = trim(line);
  if (t.size() < 3 || t.front() != '[' || t.back() != ']' || line[0] != '[') return false;
  name = t.substr(1, t.size() - 2);
  return known.count(name) > 0;
}

Scenario parseScenario(const std::string& file) {
  Scenario s;
  s.file = file;
  std::string whole = readFileOrThrow(file, 0);
  std::vector<std::string> lines;
  {
    // Blank lines are kept, but the line feed at the end of the file adds no extra line:
    // "a\n\nb\n" gives "a", "" and "b".
    std::size_t start = 0;
    while (start <= whole.size()) {
      std::size_t nl = whole.find('\n', start);
      if (nl == std::string::npos) {
        if (start < whole.size()) lines.push_back(whole.substr(start));
        break;
      }
      lines.push_back(whole.substr(start, nl - start));
      start = nl + 1;
    }
  }
  std::string section;
  std::vector<std::string> text;
  // Names of the sections met so far; a repeated one is an error rather than a silent replacement.
  std::set<std::string> seen;
  // Stores the collected lines under the section that is ending, so it must run before section
  // changes, and once more after the last line. Lines are joined without a final line feed: to
  // expect "a\n", the section needs an empty line after "a". Lines of [keys] are joined with
  // nothing between, so a line break there types no key. A section without lines is stored as
  // empty text, not as missing.
  auto closeText = [&] {
    if (section != "keys" && section != "output" && section != "errors" && section != "printer") return;
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (i > 0 && section != "keys") joined += '\n';
      joined += text[i];
    }
    if (section == "keys") s.keys = joined;
    if (section == "output") s.output = joined;
    if (section == "errors") s.errors = joined;
    if (section == "printer") s.printer = joined;
    text.clear();
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    int lineNo = static_cast<int>(i + 1);
    std::string name;
    if (isHeader(line, name)) {
      closeText();
      if (!seen.insert(name).second) parseFail(lineNo, "a second [" + name + "]");
      section = name;
      if (name == "tree after") s.hasAfter = true;
      continue;
    }
    // Comes before the blank and '#' tests, so such lines are part of the text here and not
    // skipped as comments.
    if (section == "keys" || section == "output" || section == "errors" || section == "printer") {
      text.push_back(line);
      continue;
    }
    std::string t = trim(line);
    if (t.empty() || t[0] == '#') continue;
    if (section.empty()) parseFail(lineNo, "text before the first [section]; use # for comments");
    if (section == "run") {
      parseRunLine(s, line, lineNo);
    } else {
      (section == "tree" ? s.tree : s.after).push_back(parseEntry(lines, i, section == "tree after"));
    }
  }
  closeText();
  return s;
}

// Names are replaced one after another in map order, and an unknown ${NAME} stays as written. The
// search goes on behind the inserted value, so a value that contains its own name cannot loop.
std::string substitute(std::string text, const std::map<std::string, std::string>& vars) {
  for (const auto& [name, value] : vars) {
    std::string key = "${" + name + "}";
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  }
  return text;
}

// Makes the entries in file order. An exception from the Tree while an entry is made is thrown
// again as a ParseError with that entry's line.
void build(Tree& tree, const std::vector<Entry>& entries) {
  // A folder's date changes with every entry made in it, so folder dates
  // are set once the whole tree stands.
  std::vector<const Entry*> folderDates;
  for (const Entry& e : entries) {
    try {
      if (e.kind == "drive") {
        tree.addDrive(e.path[0]);
      } else if (e.kind == "dir") {
        tree.dir(e.path, e.attrs);
        if (e.stamp) folderDates.push_back(&e);
      } else if (e.kind == "file") {
        tree.file(e.path, e.content, e.attrs, e.stamp);
      } else if (e.kind == "link") {
        tree.symlink(e.path, e.target);
      }
      if (e.mode >= 0) {
        // mode= comes after the attributes: it is the last word on the bits.
        if (::chmod(tree.path(e.path).c_str(), static_cast<mode_t>(e.mode)) != 0)
          throw std::runtime_error("chmod failed");
      }
    } catch (const std::exception& ex) {
      throw ParseError("line " + std::to_string(e.line) + ": " + ex.what());
    }
  }
  for (const Entry* e : folderDates) tree.setStamp(e->path, *e->stamp);
}

// Listing columns (see Tree::listing): date 7..25, size and hash 27..53,
// path from 55.
constexpr std::size_t DateAt = 7, DateLen = 19, ContentAt = 27, ContentLen = 27, PathAt = 55;

// The path is the key by which lines of two listings are matched; a line too short to have one
// gives "".
std::string pathOf(const std::string& line) { return line.size() > PathAt ? line.substr(PathAt) : ""; }

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The expected listing, with the columns that the file leaves open (no
// date=, "any" content) taken from the actual listing.
std::string expectedListing(const Scenario& s, const std::string& actual) {
  // A second tree, built like the first, so the expected lines come from the same listing code as
  // the actual ones.
  Tree expected;
  // The drives of [tree] are carried over, so [tree after] need not repeat them.
  std::vector<Entry> entries;
  for (const Entry& e : s.tree)
    if (e.kind == "drive") entries.push_back(e);
  for (const Entry& e : s.after) entries.push_back(e);
  build(expected, entries);
  std::map<std::string, std::string> actualByPath;
  for (const auto& l : splitLines(actual)) actualByPath[pathOf(l)] = l;
  std::map<std::string, const Entry*> entryByPath;
  for (const Entry& e : s.after)
    if (e.kind == "file") {
      std::string shown = e.path;
      // Brings the path into the form used to look up listing lines: the letter in upper case, and
      // no prefix for drive C. "c:A.TXT" becomes "A.TXT", "b:A.TXT" becomes "B:A.TXT".
      if (shown.size() >= 2 && shown[1] == ':') {
        char up = static_cast<char>(std::toupper(static_cast<unsigned char>(shown[0])));
        shown = up == 'C' ? shown.substr(2) : std::string(1, up) + ":" + shown.substr(2);
      }
      entryByPath[shown] = &e;
    }
  std::string out;
  for (auto l : splitLines(expected.listing())) {
    auto e = entryByPath.find(pathOf(l));
    auto a = actualByPath.find(pathOf(l));
    // Columns are copied only when both sides have a file at this path. A file that is missing, or
    // replaced by something else, keeps its expected line and so shows up as a difference.
    if (e != entryByPath.end() && a != actualByPath.end() && l[0] == 'f' && a->second[0] == 'f') {
      if (!e->second->stamp && !e->second->dateNew) l.replace(DateAt, DateLen, a->second.substr(DateAt, DateLen));
      if (e->second->anyContent) l.replace(ContentAt, ContentLen, a->second.substr(ContentAt, ContentLen));
    }
    out += l + "\n";
  }
  return out;
}

std::string where(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::size_t line = 1 + static_cast<std::size_t>(std::count(a.begin(), a.begin() + static_cast<long>(i), '\n'));
  // Searches from i - 1 because a line feed at i itself still belongs to the line it ends.
  std::size_t lineStart = a.rfind('\n', i == 0 ? 0 : i - 1);
  std::size_t col = i - (lineStart == std::string::npos || i == 0 ? 0 : lineStart + 1) + 1;
  return "first difference at byte " + std::to_string(i) + " (line " + std::to_string(line) + ", column " +
         std::to_string(col) + ")";
}

std::string differs(const std::string& what, const std::string& expected, const std::string& actual,
                    bool terminal) {
  return what + " differs; " + where(expected, actual) + "\n--- expected\n" + visible(expected, terminal) +
         "\n--- actual\n" + visible(actual, terminal) + "\n---";
}

// Compares output with the expected text, in which <#> stands for a number
// (an optional '-' and one or more digits: the free-space figure, which
// depends on the host disk). want receives the expected text with each <#>
// replaced by what the output had there, for the report.
bool matchOutput(const std::string& text, const std::string& actual, bool terminal, std::string& want) {
  static const std::string Number = "<#>";
  want.clear();
  std::size_t pos = 0;
  // Turns false at the first mismatch and stays so. The loop still runs to the end of the expected
  // text, so that want is complete for the report, with "#" for the numbers no longer matched.
  bool aligned = true;
  std::size_t from = 0;
  for (;;) {
    // The marker is looked for in the text as written, and the pieces between markers are decoded
    // one by one.
    std::size_t at = text.find(Number, from);
    std::string literal = decode(text.substr(from, at == std::string::npos ? std::string::npos : at - from), false,
                                 terminal);
    want += literal;
    if (aligned && actual.compare(pos, literal.size(), literal) == 0) pos += literal.size();
    else aligned = false;
    if (at == std::string::npos) break;
    std::size_t end = pos;
    if (aligned && end < actual.size() && actual[end] == '-') ++end;
    // Remembers where the digits must start, so that a lone '-' is no number. For "free <#>K" and
    // "free -12K", pos is 5, digitsAt 6 and end 8. The digits are taken greedily, so a digit
    // written right after <#> can never match.
    std::size_t digitsAt = end;
    while (aligned && end < actual.size() && actual[end] >= '0' && actual[end] <= '9') ++end;
    if (aligned && end > digitsAt) {
      want += actual.substr(pos, end - pos);
      pos = end;
    } else {
      aligned = false;
      want += "#";
    }
    from = at + Number.size();
  }
  // Output left over after the expected text is a mismatch too.
  return aligned && pos == actual.size();
}

// Both listings side by side as one list: unchanged lines indented, lines
// only expected marked '-', lines only found marked '+'.
std::string treeDiff(const std::string& want, const std::string& actual) {
  // Merges the two lists by path, relying on both being in path order. Where the paths are equal
  // but other columns differ, the expected line goes first, so a changed file shows as '-'
  // followed by '+'.
  std::vector<std::string> a = splitLines(want), b = splitLines(actual);
  std::string out;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      out += "  " + visible(a[i++]) + "\n";
      ++j;
    } else if (j >= b.size() || (i < a.size() && pathOf(a[i]) <= pathOf(b[j]))) {
      out += "- " + visible(a[i++]) + "\n";
    } else {
      out += "+ " + visible(b[j++]) + "\n";
    }
  }
  return out;
}

}  // namespace

// Walks the folders with a list of pending ones instead of recursion. A folder that cannot be
// opened is passed over, so a wrong start folder gives an empty list and no error.
std::vector<std::string> findScenarioFiles(const std::string& folder) {
  std::vector<std::string> out;
  std::vector<std::string> pending{folder};
  while (!pending.empty()) {
    std::string dir = pending.back();
    pending.pop_back();
    DIR* d = ::opendir(dir.c_str());
    if (!d) continue;
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      // Following these two entries would make the walk go round without end.
      if (n == "." || n == "..") continue;
      std::string p = dir + "/" + n;
      struct stat st {};
      // stat follows links, so a link to nothing is left out here.
      if (::stat(p.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) pending.push_back(p);
      else if (n.size() > 4 && n.compare(n.size() - 4, 4, ".scn") == 0) out.push_back(p);
    }
    ::closedir(d);
  }
  // readdir promises no order; sorting gives the same sequence on every host.
  std::sort(out.begin(), out.end());
  return out;
}

// Makes a name of letters, digits and '_' from the path below folder: with folder "scn",
// "scn/view/page-1.scn" becomes "view_page_1". A file outside folder keeps its whole path.
std::string scenarioName(const std::string& folder, const std::string& file) {
  std::string rel = file.rfind(folder + "/", 0) == 0 ? file.substr(folder.size() + 1) : file;
  if (rel.size() > 4 && rel.compare(rel.size() - 4, 4, ".scn") == 0) rel.resize(rel.size() - 4);
  for (char& c : rel)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return rel;
}

ScenarioOutcome runScenarioFile(const std::string& file) {
  ScenarioOutcome outcome;
  try {
    Scenario s = parseScenario(file);
    // Leaves before a tree is built, but after parsing, so a skipped file with a syntax error
    // still fails.
    if (!s.skip.empty()) {
      outcome.skipped = s.skip;
      return outcome;
    }
    Tree tree;
    build(tree, s.tree);
    // Must be taken before the program runs: it is what "same" in [tree after] is compared with.
    const std::string before = tree.listing();

    std::map<std::string, std::string> vars = {{"SCRATCH", tree.scratch()}, {"DATA", testDataFolder()}};
#ifdef VORDEL_BINARY
    vars["VORDEL"] = VORDEL_BINARY;
#endif
#ifdef VORDEL_SOURCE_DIR
    vars["SOURCE"] = VORDEL_SOURCE_DIR;
#endif
    // Defines ${A} to ${Z} for the drives that the tree has. A letter without a drive, or one
    // whose lookup throws, gets no variable, and its ${...} then stays in the text.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      try {
        std::string drive(1, letter);
        if (tree.drives().find(drive + "=") != std::string::npos) vars[drive] = tree.path(drive + ":");
      } catch (const std::exception&) {
      }
    }

    Run run;
    run.keys = s.keys ? decode(*s.keys, true) : "";
    run.program = substitute(s.program, vars);
    // Decoded first and substituted second, so that the inserted paths are not themselves read for
    // escapes.
    for (const auto& a : s.args) run.args.push_back(substitute(decode(a), vars));
    for (const auto& [k, v] : s.env) run.env.push_back({k, substitute(decode(v), vars)});
    run.unset = s.unset;
    run.cwd = substitute(s.cwd, vars);
    run.pty = s.pty;
    run.awaitRawMode = s.awaitRaw;
    run.closeInput = s.closeInput;
    run.rows = s.rows;
    run.cols = s.cols;
    run.timeoutMs = s.timeoutMs;
    run.endSignal = s.endSignal;
    run.fileSizeLimit = s.fileSizeLimit;
    Result r = scenario::run(tree, run);

    // The checks below do not stop at the first failure, so one run reports each thing that
    // differs.
    auto& f = outcome.failures;
    if (r.timedOut)
      f.push_back("timed out after " + std::to_string(s.timeoutMs) + " ms; output so far:\n" +
                  visible(r.output, s.pty));
    if (r.status != s.status)
      f.push_back("exit status " + std::to_string(r.status) + ", expected " + std::to_string(s.status));
    // Without an [output] section the output is not compared; the same holds for [printer].
    if (s.output) {
      std::string want;
      if (!matchOutput(*s.output, r.output, s.pty, want)) f.push_back(differs("output", want, r.output, s.pty));
    }
    // Standard error is compared in each run: without an [errors] section it has to be empty.
    std::string wantErrors = s.errors ? decode(*s.errors) : "";
    if (r.errors != wantErrors) f.push_back(differs("standard error", wantErrors, r.errors, false));
    if (s.printer) {
      std::string want = decode(*s.printer);
      if (r.printer != want) f.push_back(differs("printer output", want, r.printer, false));
    }
    if (s.pty && !r.terminalRestored) f.push_back("the terminal modes were not restored at exit");
    if (s.hasAfter) {
      const std::string actual = tree.listing();
      // Only the first entry decides. Otherwise the expected listing is built from the entries,
      // with the open columns filled in from actual.
      bool same = !s.after.empty() && s.after[0].kind == "same";
      const std::string want = same ? before : expectedListing(s, actual);
      if (actual != want) f.push_back("tree after the run differs (- expected, + actual)\n" + treeDiff(want, actual));
    }
  } catch (const std::exception& ex) {
    // Errors from reading, building and starting the run end up here as a failure of this file, so
    // the caller can go on with the next one.
    outcome.failures.push_back(file + ": " + ex.what());
  }
  return outcome;
}

}  // namespace scenario
