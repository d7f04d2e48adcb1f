// Console output through one buffered print routine, key and line input,
// and the abort poll.
#pragma once

#include <string>
#include <string_view>

#include "console/options.h"

// The console a run prints to: the terminal kind whose sequences mark
// reverse video and clear the screen. A session holds its own; the
// functions below print through the one a ConsoleInUse names for as long
// as it lives, and through a plain ANSI console when none does.
class Console {
 public:
  explicit Console(int terminalKind = 0) : terminalKind_(terminalKind) {}
  int terminalKind() const { return terminalKind_; }
  const char* reverseOn() const { return reverseOnSequence(terminalKind_); }
  const char* reverseOff() const { return reverseOffSequence(terminalKind_); }
  const char* clearScreen() const { return clearScreenSequence(terminalKind_); }

 private:
  int terminalKind_;
};

// Names the console printed through while it lives, and puts back the one
// named before it when it goes.
class ConsoleInUse {
 public:
  explicit ConsoleInUse(const Console& console);
  ~ConsoleInUse();
  ConsoleInUse(const ConsoleInUse&) = delete;
  ConsoleInUse& operator=(const ConsoleInUse&) = delete;

 private:
  const Console* previous_;
};
const Console& consoleInUse();

// Formats and prints, a hundred bytes to a write, and flushes before it
// returns, so that nothing waits between two prints: a byte with bit 7 set
// shows in reverse video between the sequences of the console in use.
void consolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A name that came from a file's contents (a member of an archive, the name
// a squeezed file keeps), made fit for consolePrint: a control byte becomes
// '^' and its letter ("^[" for Esc, "^?" for DEL), so that no sequence in
// the name reaches the terminal. A byte with bit 7 set keeps bit 7 on what
// stands for it, so that consolePrint shows it in reverse video: its low
// seven bits, or '^' and a letter when they are a control code. Every byte
// of the result fills one column.
std::string nameForScreen(std::string_view name);
void newLine();
void clearScreen();
int readKeyUpper();                  // one key with echo, a..z upper-cased
std::string readLine();              // at most 127 characters; Esc, ^C, ^Z empty it
bool promptLine(std::string& answer);   // readLine; true when the answer is empty
bool checkAbort();                   // polls once; an abort key prints "\n\a--Aborted--\n"
bool isAbortKey(int key);
