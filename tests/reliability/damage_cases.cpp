// The cases of the damage sweeps (see damage_cases.h).
#include "reliability/damage_cases.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

#include "console/errors.h"

namespace reliability {

namespace {

std::string fixtureFolder() { return std::string(VORDEL_TEST_DATA) + "/reliability/fixtures"; }

// The mask keeps the value to two digits, so 1FFh gives "FF" and the text with its NUL fits the
// buffer.
std::string hex2(unsigned value) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
  return text;
}

}  // namespace

std::vector<std::string> fixtureNames(const std::vector<std::string>& extensions) {
  std::vector<std::string> names;
  DIR* dir = opendir(fixtureFolder().c_str());
  // A folder that can't be opened gives an empty list, not an error, so a sweep built on it gets
  // no fixtures.
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) continue;
    // The extension is what follows the last dot. "." and ".." have an empty one and drop out
    // unless the caller asks for that.
    if (std::find(extensions.begin(), extensions.end(), name.substr(dot + 1)) != extensions.end()) names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order; sorting gives the sweeps the same sequence on every host.
  std::sort(names.begin(), names.end());
  return names;
}

// A name that can't be opened reads as an empty string, without an error.
std::string readFixture(const std::string& name) {
  std::ifstream in(fixtureFolder() + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<DamageCase> prefixCases(const std::string& data, const std::vector<std::size_t>& boundaries,
                                    std::size_t allUpTo, std::size_t stride) {
  // The set merges cuts that the stride and the boundaries both ask for, and puts the cases in
  // rising length.
  std::set<std::size_t> cuts;
  if (data.size() <= allUpTo) {
    for (std::size_t n = 0; n <= data.size(); ++n) cuts.insert(n);
  } else {
    // The stride must not be 0, or n never advances. For 1000 bytes and a stride of 37 the last
    // cut here is 999, so the whole file is added separately below.
    for (std::size_t n = 0; n <= data.size(); n += stride) cuts.insert(n);
    for (std::size_t boundary : boundaries) {
      // The lower end is held at 0 because the subtraction would wrap: boundary 1 gives the cuts 0
      // to 3, boundary 29 gives 27 to 31.
      for (std::size_t n = boundary >= 2 ? boundary - 2 : 0; n <= boundary + 2; ++n) cuts.insert(n);
    }
    cuts.insert(data.size());
  }
  std::vector<DamageCase> cases;
  for (std::size_t n : cuts) {
    // Cuts past the end, as a boundary at the end of the data gives, are dropped; substr would
    // return the whole file again under a wrong label.
    if (n <= data.size()) cases.push_back({"prefix " + std::to_string(n), data.substr(0, n), std::string::npos});
  }
  return cases;
}

std::vector<DamageCase> corruptionCases(const std::string& data, const std::vector<std::size_t>& steering,
                                        std::size_t stride) {
  std::vector<DamageCase> cases;
  auto add = [&](std::size_t at, unsigned value) {
    const auto old = static_cast<unsigned char>(data[at]);
    // A value the byte already has would leave the data undamaged, so it makes no case: a steered
    // 1Ah gives E5h, 00h and 1Bh, a steered 00h just FFh and 01h.
    if (static_cast<unsigned char>(value) == old) return;
    DamageCase c{"byte " + std::to_string(at) + " = " + hex2(value), data, at};
    c.bytes[at] = static_cast<char>(value);
    cases.push_back(std::move(c));
  };
  // Steering offsets are looked up, not walked, so repeated ones add no cases and ones past the
  // end do nothing.
  const std::set<std::size_t> steered(steering.begin(), steering.end());
  for (std::size_t at = 0; at < data.size(); ++at) {
    const auto old = static_cast<unsigned char>(data[at]);
    if (steered.count(at) != 0) {
      add(at, ~old & 0xFFu);
      add(at, 0x00);
      add(at, (old + 1u) & 0xFFu);
    } else if (at % stride == 0) {
      add(at, ~old & 0xFFu);
      add(at, 0x90);
    }
  }
  return cases;
}

// The size must be above 0, or the loop never advances. 95 cases with a size of 40 give batches of
// 40, 40 and 15.
std::vector<std::vector<DamageCase>> batches(const std::vector<DamageCase>& cases, std::size_t size) {
  std::vector<std::vector<DamageCase>> out;
  for (std::size_t i = 0; i < cases.size(); i += size)
    out.emplace_back(cases.begin() + static_cast<std::ptrdiff_t>(i),
                     cases.begin() + static_cast<std::ptrdiff_t>(std::min(cases.size(), i + size)));
  return out;
}

std::string caseName(std::size_t i) {
  char text[8];
  // Four digits are the least width, not the most; the buffer has room for six.
  std::snprintf(text, sizeof text, "P%04zu", i + 1);
  return text;
}

// Counts without overlap, since each search resumes after the last match: "aa" occurs twice in
// "aaaa". The part must not be empty, or the search stays in place for ever.
std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

std::vector<std::string> unexpectedMessages(std::string_view text, const std::vector<int>& allowed) {
  std::vector<std::string> found;
  for (int n = 0; n < ErrorCount; ++n) {
    if (std::find(allowed.begin(), allowed.end(), n) != allowed.end()) continue;
    const std::string_view message = ErrorTable[n];
    // Arguments vary from run to run, so the search stops short of the first '%'; a message
    // without one is matched whole.
    const std::string_view fixed = message.substr(0, message.find('%'));
    if (text.find(fixed) != std::string_view::npos) found.emplace_back(fixed);
  }
  for (const char* other : {"Can't open the printer", "Printer error", "Bug - bad state"}) {
    if (text.find(other) != std::string_view::npos) found.emplace_back(other);
  }
  return found;
}

std::string hostName(std::string_view dosName) {
  // One lower-case letter keeps the whole name as it is: "FIRST.OUT" becomes "first.out", but
  // "Read.Me" stays.
  const bool lower = std::any_of(dosName.begin(), dosName.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  std::string out(dosName);
  if (!lower) {
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::vector<std::string> segments(const std::string& output, const std::vector<std::string>& markers) {
  std::vector<std::size_t> starts;
  std::size_t from = 0;
  for (const std::string& marker : markers) {
    const std::size_t at = output.find(marker, from);
    starts.push_back(at);
    // A missing marker leaves the search position alone, so the markers after it can still be
    // found.
    if (at != std::string::npos) from = at + marker.size();
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (starts[i] == std::string::npos) {
      out.emplace_back();
      continue;
    }
    // A segment runs to the next marker that was found: with B missing from A, B, C, the segment
    // of A reaches to C and B gets an empty one. The result keeps one entry per marker, so callers
    // can index it by case.
    std::size_t end = output.size();
    for (std::size_t j = i + 1; j < markers.size(); ++j) {
      if (starts[j] != std::string::npos) {
        end = starts[j];
        break;
      }
    }
    out.push_back(output.substr(starts[i], end - starts[i]));
  }
  return out;
}

}  // namespace reliability
