// Where a row runs: its folders and the inputs that every row shares. A
// row's description names them by placeholders ({C}, {D}, {P}, {root},
// {text}, {squeezed}) in its command lines and paths, which are filled in
// when the row is set up.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace bench {

namespace fs = std::filesystem;

// Made once, before the rows: the text, and VORDEL's squeezed form of it.
struct SharedInputs {
  fs::path text;            // the 24 MB text, BOOK.TXT
  fs::path squeezed;        // VORDEL's squeezed form of it, or empty
  std::string squeezeNote;  // why there is none
};

struct Place {
  fs::path root;      // {root}: the work folder of the whole run
  fs::path c;         // {C}: the row's folder, VORDEL's current directory
  fs::path d;         // {D}: a folder beside it, a second drive or where output is checked
  fs::path p;         // {P}: the peers' own folder beside it
  SharedInputs shared;

  // The folders of the row named `folder` under `root`.
  static Place of(const fs::path& root, const std::string& folder, const SharedInputs& shared);

  std::string expand(std::string_view pattern) const;
  fs::path path(std::string_view pattern) const { return expand(pattern); }
  // Where VORDEL's screen of the checked run is kept.
  fs::path vordelScreen() const { return c.string() + ".out"; }
};

}  // namespace bench
