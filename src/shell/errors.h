// The ErrorTable and its three actions, and the two re-entry points of the
// browse loop, carried as exceptions.
#pragma once

#include <string>
#include <string_view>

enum class ErrorAction { Warning = 0, Abandon = 1, Fatal = 2 };

// One argument of a message: a number or a text.
struct ErrorArg {
  long number = 0;
  std::string text;
  ErrorArg() = default;
  ErrorArg(int n) : number(n) {}
  ErrorArg(long n) : number(n) {}
  ErrorArg(long long n) : number(static_cast<long>(n)) {}
  ErrorArg(unsigned n) : number(n) {}
  ErrorArg(char c) : number(static_cast<unsigned char>(c)) {}
  ErrorArg(const char* s) : text(s) {}
  ErrorArg(std::string s) : text(std::move(s)) {}
  ErrorArg(std::string_view s) : text(s) {}
};

inline constexpr int ErrorCount = 23;
extern const char* const ErrorTable[ErrorCount];

// Prints message number with its arguments; Warning returns, Abandon
// resumes the loop point, Fatal ends the program with status 1.
void reportError(ErrorAction action, int number, const ErrorArg& first = {}, const ErrorArg& second = {});

// Thrown to resume the loop point of the browse loop, or of the zoom loop.
struct LoopPointResume {};
// Thrown to resume the restart point: banner, status, entry 1.
struct RestartPointResume {};

[[noreturn]] void resumeLoopPoint();
[[noreturn]] void resumeRestartPoint();
