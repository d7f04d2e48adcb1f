// Console output through one buffered print routine, key and line input,
// and the abort poll.
#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "console/options.h"
#include "platform/dos.h"

namespace {

constexpr std::size_t LineLimit = 127;

const Console plainConsole;
const Console* currentConsole = &plainConsole;

// The bytes of one print on their way out: a write each time a hundred
// have gathered, and the rest when the print is done.
class OutputBuffer {
 public:
  explicit OutputBuffer(const Console& console) : console_(console) {}
  ~OutputBuffer() { flush(); }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void put(unsigned char ch) {
    if (count_ > Size - 1) flush();
    if (ch & 0x80) {
      // A byte with bit 7 set shows as the reverse-video form of its low bits.
      putSequence(console_.reverseOn());
      put(static_cast<unsigned char>(ch & 0x7F));
      putSequence(console_.reverseOff());
      return;
    }
    bytes_[count_++] = static_cast<char>(ch);
  }
  void put(const char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) put(static_cast<unsigned char>(text[i]));
  }

 private:
  static constexpr std::size_t Size = 100;

  void putSequence(const char* sequence) {
    for (const char* p = sequence; *p != '\0'; ++p) put(static_cast<unsigned char>(*p));
  }
  void flush() {
    if (count_ > 0) dos::writeConsole(bytes_, count_);
    count_ = 0;
  }

  const Console& console_;
  char bytes_[Size];
  std::size_t count_ = 0;
};

}  // namespace

ConsoleInUse::ConsoleInUse(const Console& console) : previous_(currentConsole) { currentConsole = &console; }

ConsoleInUse::~ConsoleInUse() { currentConsole = previous_; }

const Console& consoleInUse() { return *currentConsole; }

void consolePrint(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  OutputBuffer out(*currentConsole);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  int length = std::vsnprintf(text, sizeof text, format, args);
  if (length >= static_cast<int>(sizeof text)) {
    // A long text (a deep path) is formatted again into a buffer of its size.
    std::vector<char> longText(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(longText.data(), longText.size(), format, again);
    out.put(longText.data(), static_cast<std::size_t>(length));
  } else if (length > 0) {
    out.put(text, static_cast<std::size_t>(length));
  }
#pragma GCC diagnostic pop
  va_end(again);
  va_end(args);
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

void newLine() { consolePrint("\n"); }

void clearScreen() { consolePrint("%s", currentConsole->clearScreen()); }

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
