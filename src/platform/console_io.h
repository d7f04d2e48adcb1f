// The console (01h, 06h, 08h, 09h, 40h on handle 1): keys from standard
// input and bytes to standard output (console_io.cpp).
//
// A command that asks and waits:
//
//     dos::printText("Delete (Y/N)? ");              // 09h
//     const int key = dos::readKeyWithEcho();       // 01h: 0..255, echoed
//     if (key == 0) dos::readKeyNoEcho();           // 08h: the scan code of an extended key
//     dos::writeConsole("\n", 1);                   // 40h: CR LF on a terminal
//
// and one that runs until a key stops it:
//
//     while (dos::pollKey() < 0) { ... }            // 06h/FFh: -1 while none waits
//
// Ownership: the console is the process's own; nothing is opened or
// closed. From a terminal the keys are read raw and decoded (the escape
// sequences of the special keys become 0 and a scan code, see
// host/key_decoder.h); from a script each byte is a key. Failures: output
// errors are ignored, as DOS ignores them on the console; the end of
// standard input is no value but runs the handler set here, which does
// not return.
#pragma once

#include <cstddef>
#include <string_view>

namespace dos {

// 01h: waits for one key and echoes it to standard output. Answers 0..255.
// At the end of standard input the end-of-input handler runs (it does not
// return).
int readKeyWithEcho();
// 08h: waits for one key without echo.
int readKeyNoEcho();
// 06h with FFh: a key that is waiting (0..255), or -1 when none is. When
// standard input is not a terminal this always answers -1, so that script
// keys are kept for the waiting reads.
int pollKey();
// 06h asked to write: one character straight to the console.
void directConsoleOut(unsigned char ch);
// 09h: a text straight to the console (no "$" needed).
void printText(std::string_view text);
// 40h on handle 1: bytes to standard output. On a terminal each LF goes out
// as CR LF. Errors are ignored.
void writeConsole(const char* bytes, std::size_t count);
// 44h on handle 1: true when standard output is a terminal (the case in
// which writeConsole adds CR to LF).
bool consoleIsDevice();
// Called with context when standard input ends; the shell registers a
// routine that ends the program as X does.
void setEndOfInputHandler(void (*handler)(void* context), void* context);

}  // namespace dos
