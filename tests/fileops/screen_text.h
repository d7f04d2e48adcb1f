// The texts the browse loop shows, built for the expected side of scenario
// tests of the file commands and the search, so that a test spells out only
// what its command prints.
//
//     std::string expected = screen::opening("C:\\", 4, 2) +
//                            screen::fileLine(1, "A", "TXT", 2) + "D  Delete file? Y" + ...;
//     EXPECT_EQ(screen::masked(r.output), expected);
//
// Free space changes from run to run, so masked() writes every free-space
// figure as '#', and the builders write '#' there too.
#pragma once

#include <cstdio>
#include <regex>
#include <string>
#include <string_view>

namespace screen {

inline constexpr std::string_view ReverseOn = "\x1b[7m";
inline constexpr std::string_view ReverseOff = "\x1b[0m";

// The output with every free-space figure of the status line and of S
// replaced by '#'.
inline std::string masked(const std::string& output) {
  static const std::regex free(R"((\d+)K free\.)");
  static const std::regex remaining(R"(\n-?\d+K remaining on drive)");
  std::string text = std::regex_replace(output, free, "#K free.");
  return std::regex_replace(text, remaining, "\n#K remaining on drive");
}

// Terminal output with its carriage returns taken out, to compare with the
// texts built here.
inline std::string withoutCR(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The status lines: directory, drive, the mask in its 8 + 3 form, total K
// and the number of entries.
inline std::string status(std::string_view directory, std::string_view mask83, long totalK, int files) {
  char line[512];
  std::snprintf(line, sizeof line, "\nCurrent directory is %.*s\nDrive %c:%.*s   %ldK in %d files. #K free.\n",
                static_cast<int>(directory.size()), directory.data(), directory[0],
                static_cast<int>(mask83.size()), mask83.data(), totalK, files);
  return line;
}

// What the program shows when it starts, or after a new log: the banner and
// the status.
inline std::string opening(std::string_view directory, long totalK, int files,
                           std::string_view mask83 = "????????.???") {
  return "\nVORDEL 3 - Version 1.020  08/24/87\n" + status(directory, mask83, totalK, files);
}

// The four characters after the name: the dot and the extension, with the
// reverse-video marks of the attributes ("R", "H", "S", and "-A" for a
// clear archive bit).
inline std::string extensionText(std::string_view ext, std::string_view attrs) {
  auto marked = [](char ch, bool on) {
    return on ? std::string(ReverseOn) + ch + std::string(ReverseOff) : std::string(1, ch);
  };
  std::string padded(ext);
  padded.resize(3, ' ');
  const bool archiveClear = attrs.find("-A") != std::string_view::npos;
  return marked('.', archiveClear) + marked(padded[0], attrs.find('R') != std::string_view::npos) +
         marked(padded[1], attrs.find('H') != std::string_view::npos) +
         marked(padded[2], attrs.find('S') != std::string_view::npos);
}

// The current-file line of a file: number (1-based), name, extension, size
// in K, tag mark; the key that follows is the test's to add.
inline std::string fileLine(int number, std::string_view name, std::string_view ext, long k,
                            std::string_view attrs = "", char tag = ' ', char drive = 'C') {
  char head[64];
  std::snprintf(head, sizeof head, "\n%4d. %c:%-8.*s", number, drive, static_cast<int>(name.size()), name.data());
  char tail[64];
  std::snprintf(tail, sizeof tail, " %6ldK :%c", k, tag);
  return head + extensionText(ext, attrs) + tail;
}

// The current-file line of a directory, whose archive bit is always clear.
inline std::string dirLine(int number, std::string_view name) {
  char head[64];
  std::snprintf(head, sizeof head, "\n%4d.  <%-8.*s", number, static_cast<int>(name.size()), name.data());
  return head + extensionText("", "-A") + ">        :" + " ";
}

inline constexpr std::string_view NoFiles = "\nNo files.";

}  // namespace screen
