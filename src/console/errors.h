// The ErrorTable, its messages by name and the three ways of reporting one,
// and the two re-entry points of the browse loop, carried as exceptions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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

// The messages of the ErrorTable by name; the value is the message's number
// in the table. The argument each takes is named after the message.
enum class Message {
  CantAllocate = 0,          // bytes asked for
  CantCopyDirectory = 1,
  CantErase = 2,             // file name
  InsufficientSpace = 3,     // drive letter, free K
  CantOpen = 4,              // file name
  CantCreate = 5,            // file name
  CantZoom = 6,
  NotEnoughMemory = 7,
  CantResetAttributes = 8,
  InvalidDrive = 9,
  CannotCopyToPath = 10,     // path
  CrcFailed = 11,
  CannotRename = 12,
  NotAnArchive = 13,
  UnknownVersion = 14,       // method number
  CantCreateDirectory = 15,  // name
  CantEraseDots = 16,
  CantChdir = 17,            // directory
  TooManyFiles = 18,         // 1024
  TooManyDirectories = 19,   // 512
  NotCopied = 20,            // file name
  PackedWithBits = 21,       // bits of the member, 12
  EmsError = 22,             // expanded-memory status byte
};

// Each prints the message with its arguments (those its format does not
// use are ignored). warn then returns to the caller, which goes on as it
// decides; abandon resumes the loop point, dropping the rest of the
// command; fatal ends the program at once with status 1.
void warn(Message message, const ErrorArg& first = {}, const ErrorArg& second = {});
[[noreturn]] void abandon(Message message, const ErrorArg& first = {}, const ErrorArg& second = {});
[[noreturn]] void fatal(Message message, const ErrorArg& first = {}, const ErrorArg& second = {});

// A message with its arguments, not yet printed. Model code does not end a
// command: a routine that cannot go on (a full disk, a file that cannot be
// opened or created) hands its report back, and the command abandons with
// it. A Stop without a report means the routine went on to its end.
struct Report {
  Message message;
  ErrorArg first{};
  ErrorArg second{};
};
using Stop = std::optional<Report>;
[[noreturn]] void abandon(const Report& report);

// Thrown to resume the loop point of the browse loop, or of the zoom loop.
struct LoopPointResume {};
// Thrown to resume the restart point: banner, status, entry 1.
struct RestartPointResume {};

[[noreturn]] void resumeLoopPoint();
[[noreturn]] void resumeRestartPoint();
