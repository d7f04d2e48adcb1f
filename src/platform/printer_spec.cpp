// Reading the printer setting: a file path, or "|command" run by /bin/sh.
#include "platform/printer_spec.h"

namespace dos::host {

namespace {

constexpr std::string_view DefaultPrinter = "|lpr";

// Words that /bin/sh runs itself; a command starting with one is not
// looked up along PATH.
bool isShellWord(std::string_view word) {
  static constexpr std::string_view Words[] = {
      "!", ".", ":", "[", "{", "alias", "break", "case", "cd", "command", "continue", "echo", "eval", "exec", "exit",
      "export", "false", "for", "getopts", "hash", "if", "kill", "local", "printf", "pwd", "read", "readonly",
      "return", "set", "shift", "test", "times", "trap", "true", "type", "ulimit", "umask", "unalias", "unset",
      "until", "wait", "while"};
  for (std::string_view known : Words) {
    if (word == known) return true;
  }
  return false;
}

// The program a command line starts with, when it can be told without
// running the shell; empty when it cannot.
std::string firstWord(std::string_view command) {
  const std::size_t start = command.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  const std::size_t end = command.find_first_of(" \t;&|<>()$`\\\"'", start);
  std::string word(command.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  if (word.find('=') != std::string::npos || isShellWord(word)) return {};
  if (end != std::string_view::npos && end == start) return {};
  return word;
}

}  // namespace

PrinterSpec parsePrinterSpec(std::string_view setting) {
  if (setting.empty()) setting = DefaultPrinter;
  PrinterSpec spec;
  if (setting.front() != '|') {
    spec.target = setting;
    return spec;
  }
  spec.kind = PrinterKind::Command;
  spec.target = setting.substr(1);
  spec.program = firstWord(spec.target);
  return spec;
}

}  // namespace dos::host
