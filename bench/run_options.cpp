/*
 * Turns the command line into an Options value and decides which rows --only picks. The arguments
 * are read in one pass, and the finished values are checked after it. The callgrind folder is then
 * created, and both it and the program path are made absolute. A wrong command line ends the
 * process with status 2.
 */
#include "run_options.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "run_files.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: run_bench --vordel PROGRAM [--bench-dir FOLDER] [--reps N] [--only WORD] [--out FILE]\n"
               "                 [--scale N] [--callgrind FOLDER] [--keep] [--verbose]\n");
  std::exit(2);
}

std::string lowered(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold for bytes above 127.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool Options::selected(const std::string& work) const {
  return only.empty() || lowered(work).find(lowered(only)) != std::string::npos;
}

Options parseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves i on as well, so the loop does not read an option's value as the next option.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage();
      return argv[++i];
    };
    if (arg == "--vordel") {
      options.vordel = value();
    } else if (arg == "--bench-dir") {
      options.benchDir = value();
    } else if (arg == "--reps") {
      // atoi gives 0 for text that is not a number, and the check after the loop turns that into
      // the usage message.
      options.reps = std::atoi(value().c_str());
    } else if (arg == "--only") {
      options.only = value();
    } else if (arg == "--out") {
      options.out = value();
    } else if (arg == "--scale") {
      options.scale = std::atoi(value().c_str());
    } else if (arg == "--callgrind") {
      options.callgrind = value();
    } else if (arg == "--keep") {
      options.keep = true;
    } else if (arg == "--verbose") {
      options.verbose = true;
    } else {
      usage();
    }
  }
  if (options.vordel.empty() || options.reps < 1 || options.scale < 1) usage();
  if (!options.callgrind.empty()) {
    fs::create_directories(options.callgrind);
    options.callgrind = fs::absolute(options.callgrind).string();
  }
  // The program is started from a row's own folder, where a relative path would no longer lead to
  // it.
  options.vordel = fs::absolute(options.vordel).string();
  if (::access(options.vordel.c_str(), X_OK) != 0) fail("no program at " + options.vordel);
  return options;
}

}  // namespace bench
