// The checks of a contestant's checked run: each answers an empty text when
// the output is right, and else says what is wrong. A row's description
// picks them by name, with its paths as placeholders of its Place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "run_child.h"
#include "run_place.h"

namespace bench {

using Check = std::function<std::string(const Sample&, const Place&)>;

// Text that VORDEL's screen must show, and what is said when it does not.
struct Shown {
  std::string text;
  std::string missing;
};

// A peer whose output is not looked at: only its exit status counts.
Check exitsCleanly();
// A peer's output file holds the same bytes as `expected`. `dropFormFeed`:
// arc p ends each member it prints with a form feed, which is not compared.
Check outputIs(std::string file, std::string expected, std::string differs, bool dropFormFeed = false);
// A peer's output file has `lines` lines.
Check outputLines(std::string file, long lines, std::string differs);

// VORDEL ended cleanly and reported no error (every error message starts
// with BEL), unless errors are expected; the screen shows each of `shown`.
Check vordelShows(std::vector<Shown> shown, bool errorsExpected = false);
// VORDEL wrote one file into `folder`, with the contents of `expected`.
Check vordelWroteOne(std::string folder, std::string expected, std::string differs);
// `folder` holds a file of each name of `originals` (letter case ignored:
// VORDEL writes new names in lower case) with the same bytes, and no
// other; VORDEL, when `vordel`, also ended cleanly and reported no error.
Check holdsFilesOf(std::string folder, std::string originals, std::string differs, bool vordel);
// VORDEL wrote one SQ file into `folder`, smaller than the text, and the
// same as the squeezed text made at the start (which the unsqueeze row
// checks in full), when there is one.
Check vordelSqueezedText(std::string folder);

}  // namespace bench
