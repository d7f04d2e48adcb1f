// Console output through one buffered print routine, key and line input,
// and the abort poll.
#pragma once

#include <string>

// Formats and prints through consoleChar, then flushes: a byte with bit 7 set
// shows in reverse video between the sequences of terminalKind.
void consolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void consoleChar(unsigned char ch);
void consoleFlush();
void newLine();
void clearScreen();
int readKeyUpper();                  // one key with echo, a..z upper-cased
std::string readLine();              // at most 127 characters; Esc, ^C, ^Z empty it
bool promptLine(std::string& answer);   // readLine; true when the answer is empty
bool checkAbort();                   // polls once; an abort key prints "\n\a--Aborted--\n"
bool isAbortKey(int key);
