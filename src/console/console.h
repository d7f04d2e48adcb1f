// Console output through one buffered print routine, key and line input,
// and the abort poll.
#pragma once

#include <string>
#include <string_view>

// Formats and prints through consoleChar, then flushes: a byte with bit 7 set
// shows in reverse video between the sequences of terminalKind.
void consolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void consoleChar(unsigned char ch);
// A name that came from a file's contents (a member of an archive, the name
// a squeezed file keeps), made fit for consolePrint: a control byte becomes
// '^' and its letter ("^[" for Esc, "^?" for DEL), so that no sequence in
// the name reaches the terminal. A byte with bit 7 set keeps bit 7 on what
// stands for it, so that consolePrint shows it in reverse video: its low
// seven bits, or '^' and a letter when they are a control code. Every byte
// of the result fills one column.
std::string nameForScreen(std::string_view name);
void consoleFlush();
void newLine();
void clearScreen();
int readKeyUpper();                  // one key with echo, a..z upper-cased
std::string readLine();              // at most 127 characters; Esc, ^C, ^Z empty it
bool promptLine(std::string& answer);   // readLine; true when the answer is empty
bool checkAbort();                   // polls once; an abort key prints "\n\a--Aborted--\n"
bool isAbortKey(int key);
