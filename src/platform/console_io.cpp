// The console: keys (01h, 08h, 06h) and output (06h, 09h, 40h on handle 1).
//
// From a terminal, keys are read raw and decoded (host/key_decoder.h); from a
// script, each byte is a key. The end of standard input runs the handler
// the shell registered, which ends the program.
#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "platform/console_io.h"
#include "platform/host/key_decoder.h"
#include "platform/host/paths.h"
#include "platform/host/terminal.h"
#include "platform/process.h"

namespace dos {

namespace {

// How long the rest of an escape sequence may take to follow its ESC; a
// lone Esc key is known by the silence after it.
constexpr int EscapeWaitMs = 60;

KeyDecoder decoder;
std::array<int, 8> queued{};
std::size_t queuedCount = 0;
void (*endOfInputHandler)(void*) = nullptr;
void* endOfInputContext = nullptr;
bool lastKeyWasZero = false;

[[noreturn]] void endOfInput() {
  if (endOfInputHandler != nullptr) endOfInputHandler(endOfInputContext);
  terminate(0);
}

void push(const KeyDecoder::Keys& keys) {
  for (int i = 0; i < keys.count && queuedCount < queued.size(); ++i) queued[queuedCount++] = keys.key[static_cast<std::size_t>(i)];
}

int pop() {
  const int key = queued[0];
  for (std::size_t i = 1; i < queuedCount; ++i) queued[i - 1] = queued[i];
  --queuedCount;
  return key;
}

// One byte of standard input: 0..255, or -1 at its end.
int readByte() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return -1;
  }
}

bool byteWaiting(int timeoutMs) {
  struct pollfd input {STDIN_FILENO, POLLIN, 0};
  for (;;) {
    const int ready = poll(&input, 1, timeoutMs);
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return false;
  }
}

// Feeds one terminal byte and whatever of its sequence follows in time.
// Answers false at the end of input.
bool decodeFrom(int byte) {
  if (byte < 0) return false;
  push(decoder.feed(static_cast<unsigned char>(byte)));
  while (decoder.pending()) {
    if (!byteWaiting(EscapeWaitMs)) {
      push(decoder.timeout());
      break;
    }
    const int next = readByte();
    if (next < 0) {
      push(decoder.timeout());
      break;
    }
    push(decoder.feed(static_cast<unsigned char>(next)));
  }
  return true;
}

int waitKey() {
  if (queuedCount > 0) return pop();
  if (!host::inputIsTerminal()) {
    const int byte = readByte();
    if (byte < 0) endOfInput();
    return byte;
  }
  host::enterRawMode();
  while (queuedCount == 0) {
    if (!decodeFrom(readByte())) endOfInput();
  }
  return pop();
}

// A key that follows 0 is the scan code of an extended key, not a character.
int trackExtended(int key) {
  const bool scanCode = lastKeyWasZero;
  lastKeyWasZero = key == 0 && !scanCode;
  return scanCode ? -1 : key;
}

bool echoesOnTerminal(unsigned char ch) {
  return ch >= 0x20 || ch == '\r' || ch == '\n' || ch == '\b' || ch == '\t' || ch == '\a';
}

}  // namespace

int readKeyWithEcho() {
  const int key = waitKey();
  const int shown = trackExtended(key);
  if (shown > 0) {
    const auto ch = static_cast<unsigned char>(shown);
    // A control character other than the usual ones would be taken by a
    // terminal as the start of a command of its own.
    if (!host::outputIsTerminal() || echoesOnTerminal(ch)) directConsoleOut(ch);
  }
  return key;
}

int readKeyNoEcho() {
  const int key = waitKey();
  trackExtended(key);
  return key;
}

int pollKey() {
  if (!host::inputIsTerminal()) return -1;
  host::enterRawMode();
  while (queuedCount == 0) {
    if (!byteWaiting(0)) return -1;
    if (!decodeFrom(readByte())) return -1;   // the waiting read meets the end
  }
  const int key = pop();
  trackExtended(key);
  return key;
}

void directConsoleOut(unsigned char ch) {
  const char byte = static_cast<char>(ch);
  writeConsole(&byte, 1);
}

void printText(std::string_view text) { writeConsole(text.data(), text.size()); }

void writeConsole(const char* bytes, std::size_t count) {
  host::ensureProcessSetup();
  // The terminal is raw from the first output on, so that what goes out is
  // exactly what is written (CR LF, not CR CR LF), and keys typed ahead
  // are not echoed.
  host::enterRawMode();
  auto put = [](const char* data, std::size_t length) {
    while (length > 0) {
      const ssize_t done = write(STDOUT_FILENO, data, length);
      if (done > 0) {
        data += done;
        length -= static_cast<std::size_t>(done);
      } else if (done < 0 && errno == EINTR) {
        continue;
      } else {
        return;   // errors on standard output are ignored
      }
    }
  };
  if (!host::outputIsTerminal()) {
    put(bytes, count);
    return;
  }
  std::array<char, 512> chunk;
  std::size_t used = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (used + 2 > chunk.size()) {
      put(chunk.data(), used);
      used = 0;
    }
    if (bytes[i] == '\n') chunk[used++] = '\r';
    chunk[used++] = bytes[i];
  }
  put(chunk.data(), used);
}

bool consoleIsDevice() { return host::outputIsTerminal(); }

void setEndOfInputHandler(void (*handler)(void*), void* context) {
  endOfInputHandler = handler;
  endOfInputContext = context;
}

}  // namespace dos
