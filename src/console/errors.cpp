// The ErrorTable and the three actions of a report.
//
// Each message is printed with its arguments through consolePrint; the
// caller names the action by the routine it calls. Numbers are printed at full width (free space
// and sizes may exceed 16 bits), the widths in the formats are minimums.
#include "console/errors.h"

#include <cstdio>

#include "console/console.h"
#include "platform/dos.h"

const char* const ErrorTable[ErrorCount] = {
    "\aCan't allocate %d bytes.\n",
    "\a\nCan't copy a directory!\n",
    "\a\nCan't erase %s!\n",
    "\a\nInsufficient space left on %c: (%dK)\n",
    "\a\nCan't open file \"%s\".\n",
    "\a\nCan't create file \"%s\".\n",
    "\a\nCan't zoom! Too many files in directory.\n",
    "\a\nSorry - not enough memory\n",
    "\a\nCan't reset attributes.\n",
    "\a  Invalid drive.\n",
    "\a\n  Cannot copy to path \"%s\".",
    "\a CRC failed\n",
    "\a\n  File cannot be renamed!",
    "\a\nFile is not an archive.\n",
    "\a\nSorry, I don't know how to deal with this version (%d)\n",
    "\a\nCan't create directory \"%s\".\n",
    "\a\nCan't erase . or ..!\n",
    "\a\nCan't chdir to \"%s\"!\n",
    "\a\nWarning: Too many files in directory (> %d files).\n",
    "\a\nSorry - too many directories (> %d)\n",
    "\a\nFile \"%s\" NOT COPIED\n",
    "\a\nFile packed with %d bits, I can only handle %d\n",
    "\a\nEMS Error, code = %2xH. Program aborted.\n",
};

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Formats one conversion (flags, width and precision kept) with its argument:
// %s takes the text, every other conversion the number.
void formatOne(std::string& out, std::string pattern, char conversion, const ErrorArg& arg) {
  char piece[512];
  if (conversion == 's') {
    pattern += 's';
    std::string text = arg.text;
    std::snprintf(piece, sizeof piece, pattern.c_str(), text.c_str());
    // A text longer than the piece buffer is appended whole.
    if (text.size() >= sizeof piece - 1) {
      out += text;
      return;
    }
  } else if (conversion == 'c') {
    pattern += 'c';
    std::snprintf(piece, sizeof piece, pattern.c_str(), static_cast<int>(arg.number));
  } else {
    pattern += 'l';
    pattern += conversion;
    std::snprintf(piece, sizeof piece, pattern.c_str(), arg.number);
  }
  out += piece;
}
#pragma GCC diagnostic pop

std::string formatMessage(const char* format, const ErrorArg& first, const ErrorArg& second) {
  std::string out;
  const ErrorArg* args[2] = {&first, &second};
  int used = 0;
  static const ErrorArg none;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      out += *p;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    std::string pattern = "%";
    ++p;
    while (*p != '\0' && std::string_view("-+ #0123456789.").find(*p) != std::string_view::npos) pattern += *p++;
    while (*p == 'l' || *p == 'h') ++p;   // the length is chosen by formatOne
    if (*p == '\0') break;
    formatOne(out, pattern, *p, used < 2 ? *args[used] : none);
    ++used;
  }
  return out;
}

void printMessage(Message message, const ErrorArg& first, const ErrorArg& second) {
  const auto number = static_cast<int>(message);
  if (number < 0 || number >= ErrorCount) return;
  const std::string text = formatMessage(ErrorTable[number], first, second);
  consolePrint("%s", text.c_str());
}

}  // namespace

void warn(Message message, const ErrorArg& first, const ErrorArg& second) { printMessage(message, first, second); }

void abandon(Message message, const ErrorArg& first, const ErrorArg& second) {
  printMessage(message, first, second);
  resumeLoopPoint();
}

void abandon(const Report& report) { abandon(report.message, report.first, report.second); }

void fatal(Message message, const ErrorArg& first, const ErrorArg& second) {
  printMessage(message, first, second);
  dos::terminate(1);
}

void resumeLoopPoint() { throw LoopPointResume{}; }
void resumeRestartPoint() { throw RestartPointResume{}; }
