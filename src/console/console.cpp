// Console output through one buffered print routine, key and line input,
// and the abort poll.
#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "console/options.h"
#include "platform/dos.h"

namespace {

// The output buffer: empty between calls of consolePrint.
constexpr std::size_t OutputBufferSize = 100;
char outputBuffer[OutputBufferSize];
std::size_t outputCount = 0;

constexpr std::size_t LineLimit = 127;

void printSequence(const char* sequence) {
  for (const char* p = sequence; *p != '\0'; ++p) consoleChar(static_cast<unsigned char>(*p));
}

}  // namespace

void consolePrint(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int length = std::vsnprintf(text, sizeof text, format, args);
  if (length >= static_cast<int>(sizeof text)) {
    // A long text (a deep path) is formatted again into a buffer of its size.
    std::vector<char> longText(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(longText.data(), longText.size(), format, again);
    for (int i = 0; i < length; ++i) consoleChar(static_cast<unsigned char>(longText[static_cast<std::size_t>(i)]));
  } else {
    for (int i = 0; i < length; ++i) consoleChar(static_cast<unsigned char>(text[i]));
  }
#pragma GCC diagnostic pop
  va_end(again);
  va_end(args);
  consoleFlush();
}

void consoleChar(unsigned char ch) {
  if (outputCount > OutputBufferSize - 1) consoleFlush();
  if (ch & 0x80) {
    // A byte with bit 7 set shows as the reverse-video form of its low bits.
    printSequence(reverseOnSequence());
    consoleChar(static_cast<unsigned char>(ch & 0x7F));
    printSequence(reverseOffSequence());
    return;
  }
  outputBuffer[outputCount++] = static_cast<char>(ch);
}

std::string nameForScreen(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const unsigned char low = byte & 0x7F;
    const unsigned char high = byte & 0x80;
    if (low < 0x20 || low == 0x7F) {
      // 40h apart: 1Bh is '[', 7Fh is '?'.
      shown += static_cast<char>('^' | high);
      shown += static_cast<char>((low ^ 0x40) | high);
    } else {
      shown += c;
    }
  }
  return shown;
}

void consoleFlush() {
  if (outputCount > 0) dos::writeConsole(outputBuffer, outputCount);
  outputCount = 0;
}

void newLine() { consolePrint("\n"); }

void clearScreen() { consolePrint("%s", clearScreenSequence()); }

int readKeyUpper() {
  int key = dos::readKeyWithEcho();
  if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
  return key;
}

std::string readLine() {
  std::string line;
  while (line.size() < LineLimit) {
    int key = dos::readKeyNoEcho();
    if (key == 0) continue;   // the first byte of an extended key
    if (key == 0x03 || key == 0x1A || key == 0x1B) {
      line.clear();
      break;
    }
    if (key == '\n' || key == '\r') break;
    if (key == '\b') {
      if (!line.empty()) {
        line.pop_back();
        consolePrint("\b \b");
      }
      continue;
    }
    line += static_cast<char>(key);
    dos::directConsoleOut(static_cast<unsigned char>(key));
  }
  newLine();
  return line;
}

bool promptLine(std::string& answer) {
  answer = readLine();
  return answer.empty();
}

bool isAbortKey(int key) {
  return key == 'x' || key == 'X' || key == 0x18 || key == 0x03 || key == 0x1B;
}

bool checkAbort() {
  int key = dos::pollKey();
  if (key < 0) return false;
  if (!isAbortKey(key)) return false;
  consolePrint("\n\a--Aborted--\n");
  return true;
}
