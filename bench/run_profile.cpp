/*
 * Runs VORDEL's timed command under callgrind, then under strace if that is installed, and builds
 * one text report from both listings. The files it keeps are named after the row's work. Outputs
 * are cleared before both runs, so each starts as a timed run does. A missing valgrind or
 * callgrind_annotate, or a failed callgrind run, ends it early with the reason as the answer.
 */
#include "run_profile.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <optional>

#include "run_files.h"

namespace bench {

namespace {

// A file name from the start of a row's work.
std::string slug(const std::string& work) {
  std::string out;
  for (char c : work) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!out.empty() && out.back() != '-') {
      // A run of other characters gives one dash, and none at the start: "Squeeze (Q S) a 24 MB
      // text" becomes "squeeze-q-s-a-24-mb-text".
      out += '-';
    }
    if (out.size() >= 40) break;
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

}  // namespace

std::string profile(const std::string& work, const Contestant& vordel, ChildRunner& runner, const Options& options) {
  const std::optional<std::string> valgrind = findProgram("valgrind");
  if (!valgrind) return "not profiled: valgrind is not installed";
  const fs::path out = fs::path(options.callgrind) / (slug(work) + ".callgrind");
  const fs::path top = fs::path(options.callgrind) / (slug(work) + ".txt");
  std::fprintf(stderr, "    under callgrind ...\n");
  Command command = vordel.timed;
  // The tool and its options go in front, so VORDEL's own command line follows as the program to
  // run.
  command.argv.insert(command.argv.begin(), {*valgrind, "--tool=callgrind", "--callgrind-out-file=" + out.string()});
  clearOutputs(vordel);
  const Sample sample = runner.run(command);
  if (sample.status != 0) return "not profiled: " + describeFailure(sample);
  const std::optional<std::string> annotate = findProgram("callgrind_annotate");
  if (!annotate) return "profile in " + out.string() + " (callgrind_annotate is not installed)";
  Command listing;
  listing.argv = {*annotate, "--auto=no", out.string()};
  listing.cwd = runner.scratch();
  listing.stdoutPath = top;
  runner.run(listing);
  // The total and the first functions of the listing, their names cut short.
  std::ifstream in(top);
  std::string text, total;
  // Stays -1 until the heading is met, then counts the function lines taken.
  int shown = -1;
  for (std::string line; std::getline(in, line) && shown < ProfileLines;) {
    if (line.find("PROGRAM TOTALS") != std::string::npos) total = line;
    if (shown >= 0 && line.rfind("----", 0) == 0) {
      if (text.empty()) continue;   // the rule under the heading
      break;
    }
    if (shown >= 0 && !line.empty()) {
      // 147 characters and three dots keep a long line at 150.
      if (line.size() > 150) line = line.substr(0, 147) + "...";
      text += "      " + line + "\n";
      ++shown;
    }
    // Tested last, so that the heading itself is not taken as the first function.
    if (line.find("file:function") != std::string::npos) shown = 0;
  }
  std::string report = "instructions (callgrind, " + out.string() + "):\n      " + total + "\n" + text;

  // Where the kernel time goes: the system calls, by time.
  if (const std::optional<std::string> strace = findProgram("strace")) {
    const fs::path calls = fs::path(options.callgrind) / (slug(work) + ".strace");
    Command traced = vordel.timed;
    traced.argv.insert(traced.argv.begin(), {*strace, "-c", "-S", "time", "-o", calls.string()});
    clearOutputs(vordel);
    runner.run(traced);
    std::ifstream callsIn(calls);
    report += "    system calls (strace -c, " + calls.string() + "):\n";
    int lines = 0;
    // The two extra lines leave room for strace's heading and the rule under it, so 12 + 2 = 14
    // lines are read at most.
    for (std::string line; std::getline(callsIn, line) && lines < ProfileLines + 2; ++lines)
      report += "      " + line + "\n";
  }
  return report;
}

}  // namespace bench
