// The process (process.cpp): its environment and its end (4Ch).
//
//     const std::string os = dos::getEnvironment("OS").value_or("");
//     ...
//     dos::terminate(0);                                 // 4Ch: does not return
//
// Ownership: the environment is the process's; getEnvironment answers a
// copy. terminate closes the printer and gives the terminal its own
// settings back before the program ends, so every way out (X, the end of
// the keys, a fatal error) leaves the terminal as it was found. Failures:
// a variable that is not set is an empty optional (one set to "" is an
// empty text).
#pragma once

#include <optional>
#include <string>

namespace dos {

std::optional<std::string> getEnvironment(const char* name);
// 4Ch: ends the program with status; the terminal is given back first.
[[noreturn]] void terminate(int status);

}  // namespace dos
