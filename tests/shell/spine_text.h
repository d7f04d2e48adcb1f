// Expected texts of the browse screen, shared by the scenario tests of the
// shell and the catalogue: the banner and status lines, the reverse-video
// marks, and the free-space figure, which depends on the host disk and is
// masked before comparing.
#pragma once

#include <string>

#include "support/scenario.h"

namespace spine {

inline const std::string RevOn = "\x1b[7m";
inline const std::string RevOff = "\x1b[0m";

// A character in reverse video, framed by the ANSI sequences.
inline std::string rev(char ch) { return RevOn + ch + RevOff; }
inline std::string rev(const std::string& text) {
  std::string out;
  for (char ch : text) out += rev(ch);
  return out;
}

// Replaces every "<digits>K free." by "#K free.".
inline std::string maskFree(const std::string& output) {
  static const std::string tail = "K free.";
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = output.find(tail, from)) != std::string::npos; from = at + tail.size()) {
    std::size_t digits = at;
    while (digits > from && output[digits - 1] >= '0' && output[digits - 1] <= '9') --digits;
    out.append(output, from, digits - from);
    out += digits < at ? "#" : "";
    out += tail;
  }
  out.append(output, from, std::string::npos);
  return out;
}

// The status lines for a directory, drive and mask fields ("C:????????.???").
inline std::string status(const std::string& dir, const std::string& driveAndMask, long long totalK, int files) {
  return "\nCurrent directory is " + dir + "\nDrive " + driveAndMask + "   " + std::to_string(totalK) + "K in " +
         std::to_string(files) + " files. #K free.\n";
}

inline std::string banner(const std::string& dir, const std::string& driveAndMask, long long totalK, int files) {
  return "\nVORDEL 3 - Version 1.020  08/24/87\n" + status(dir, driveAndMask, totalK, files);
}

}  // namespace spine
