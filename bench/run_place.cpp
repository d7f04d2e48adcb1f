/*
 * Names a row's folders side by side under the root and fills them into the placeholders of its
 * patterns. No folder is created here.
 */
#include "run_place.h"

#include <array>
#include <utility>

namespace bench {

Place Place::of(const fs::path& root, const std::string& folder, const SharedInputs& shared) {
  Place place;
  place.root = root;
  place.c = root / folder;
  place.d = root / (folder + "-d");
  place.p = root / (folder + "-peer");
  place.shared = shared;
  return place;
}

std::string Place::expand(std::string_view pattern) const {
  const std::array<std::pair<std::string_view, std::string>, 6> names = {{
      {"{root}", root.string()},
      {"{C}", c.string()},
      {"{D}", d.string()},
      {"{P}", p.string()},
      {"{text}", shared.text.string()},
      {"{squeezed}", shared.squeezed.string()},
  }};
  std::string out;
  std::size_t at = 0;
  while (at < pattern.size()) {
    bool replaced = false;
    if (pattern[at] == '{') {
      for (const auto& [name, value] : names) {
        if (pattern.substr(at, name.size()) == name) {
          out += value;
          at += name.size();
          replaced = true;
          break;
        }
      }
    }
    // An unknown name in braces is copied unchanged. Inserted values are not scanned again, since
    // the loop reads only the pattern: with folder "m8" under /w, "{P}/out" becomes
    // "/w/m8-peer/out".
    if (!replaced) out += pattern[at++];
  }
  return out;
}

}  // namespace bench
