/*
 * Builds the checks as closures: each factory copies its arguments into a lambda that is called
 * later with a finished run's sample and its place. Stored paths are resolved through the place
 * only at that call, so a check can be described before its folders are known. Each check judges
 * how the run ended first and reads output files only after that, so a failed run is reported as
 * such and not as a difference in contents. The first complaint found is the one returned.
 */
#include "run_checks.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <utility>

#include "run_files.h"

namespace bench {

namespace {

// Text on standard error does not fail a run that exits with 0; it is only quoted when the status
// is nonzero.
std::string checkStatus(const Sample& sample) { return sample.status == 0 ? "" : describeFailure(sample); }

// Stricter than `checkStatus`: anything on standard error fails the run even with status 0, and
// `errorsExpected` does not lift that. The flag only lets BEL through on the captured screen.
std::string checkVordel(const Sample& sample, const Place& place, bool errorsExpected) {
  if (sample.status != 0) return describeFailure(sample);
  if (!sample.errors.empty()) return "standard error: " + sample.errors;
  const std::string out = readFile(place.vordelScreen());
  if (!errorsExpected && out.find('\a') != std::string::npos) {
    const std::size_t at = out.find('\a');
    // Quotes from the BEL onwards, at most 120 bytes: with 1000 bytes of screen and the BEL at
    // 950, the last 50 are shown.
    return "reported an error: " + out.substr(at, std::min<std::size_t>(120, out.size() - at));
  }
  return "";
}

}  // namespace

Check exitsCleanly() {
  return [](const Sample& sample, const Place&) { return checkStatus(sample); };
}

Check outputIs(std::string file, std::string expected, std::string differs, bool dropFormFeed) {
  return [file, expected, differs, dropFormFeed](const Sample& sample, const Place& place) {
    if (sample.status != 0) return describeFailure(sample);
    bool same = false;
    if (dropFormFeed) {
      std::string out = readFile(place.path(file));
      // Just one form feed is dropped, and only at the very end, so any other still counts as a
      // difference.
      if (!out.empty() && out.back() == '\f') out.pop_back();
      same = out == readFile(place.path(expected));
    } else {
      same = sameContents(place.path(file), place.path(expected));
    }
    return same ? std::string() : differs;
  };
}

Check outputLines(std::string file, long lines, std::string differs) {
  return [file, lines, differs](const Sample& sample, const Place& place) {
    if (sample.status != 0) return describeFailure(sample);
    const std::string out = readFile(place.path(file));
    // Line feeds are counted, so a last line without one is not: "a\nb" has 1 line here.
    return std::count(out.begin(), out.end(), '\n') == lines ? std::string() : differs;
  };
}

Check vordelShows(std::vector<Shown> shown, bool errorsExpected) {
  return [shown, errorsExpected](const Sample& sample, const Place& place) {
    std::string why = checkVordel(sample, place, errorsExpected);
    if (!why.empty()) return why;
    const std::string out = readFile(place.vordelScreen());
    // The texts may stand anywhere on the screen and in any order; the first one absent decides
    // the message.
    for (const Shown& item : shown)
      if (out.find(item.text) == std::string::npos) return item.missing;
    return std::string();
  };
}

Check vordelWroteOne(std::string folder, std::string expected, std::string differs) {
  return [folder, expected, differs](const Sample& sample, const Place& place) {
    std::string why = checkVordel(sample, place, false);
    if (!why.empty()) return why;
    const std::optional<fs::path> made = onlyFile(place.path(folder));
    // The empty case is tested first, since `*made` may be read only when there is a file. Both
    // failures give the same message.
    if (!made || !sameContents(*made, place.path(expected))) return differs;
    return std::string();
  };
}

Check holdsFilesOf(std::string folder, std::string originals, std::string differs, bool vordel) {
  return [folder, originals, differs, vordel](const Sample& sample, const Place& place) {
    std::string why = vordel ? checkVordel(sample, place, false) : checkStatus(sample);
    if (!why.empty()) return why;
    const auto upper = [](std::string name) {
      // The cast to unsigned char is needed because toupper is undefined for negative values,
      // which a plain char above 0x7F may have.
      for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return name;
    };
    std::map<std::string, fs::path> made;
    // The search goes into subfolders, so the files may lie deeper than `folder` itself; they are
    // matched by file name alone.
    for (const auto& entry : fs::recursive_directory_iterator(place.path(folder)))
      if (entry.is_regular_file()) made[upper(entry.path().filename().string())] = entry.path();
    std::size_t expected = 0;
    for (const auto& entry : fs::directory_iterator(place.path(originals))) {
      ++expected;
      const auto found = made.find(upper(entry.path().filename().string()));
      if (found == made.end() || !sameContents(found->second, entry.path())) return differs;
    }
    // Each original has been found by now, so a different count means extra files: 10 originals
    // and 11 made fails.
    return made.size() == expected ? std::string() : differs;
  };
}

Check vordelSqueezedText(std::string folder) {
  return [folder](const Sample& sample, const Place& place) {
    std::string why = checkVordel(sample, place, false);
    if (!why.empty()) return why;
    const std::optional<fs::path> made = onlyFile(place.path(folder));
    if (!made) return std::string("no squeezed file was written");
    const std::string sq = readFile(*made);
    // The length is tested first so that both signature bytes, 0x76 0xFF, exist when read. An
    // output of the same size as the text fails too.
    if (sq.size() < 2 || sq[0] != '\x76' || sq[1] != '\xFF' || sq.size() >= fs::file_size(place.shared.text))
      return std::string("the output is not a smaller SQ file");
    const fs::path& reference = place.shared.squeezed;
    if (!reference.empty() && !sameContents(*made, reference)) return std::string("the output differs from the first squeeze");
    return std::string();
  };
}

}  // namespace bench
