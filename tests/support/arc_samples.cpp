// Member contents and archive making for the ARC tests (see arc_samples.h).
#include "support/arc_samples.h"

#include <stdexcept>

#include "support/arc_builder.h"

namespace arctest {

// Supplies the standard contents, built once on the first call and shared by reference, and has an
// installed arc pack samples: they are written into a folder under their own names, then passed,
// quoted, to one shell command.
const std::vector<Sample>& standardSamples() {
  static const std::vector<Sample> samples = {
      {"EMPTY.DAT", ""},
      {"ONE.BIN", "A"},
      {"TEXT.TXT", textSample(20000)},
      {"BINARY.BIN", randomBytes(3000, 21) + textSample(3000) + randomBytes(1000, 22)},
      {"RUNS.BIN", std::string(5000, '\0') + std::string(700, 'x') + std::string(3, 'y') + std::string(300, '\x90')},
      {"MARKERS.BIN", markerHeavy(30000)},
      {"LARGE.TXT", textSample(150000) + std::string(70000, ' ')},
  };
  return samples;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  // A quote cannot stand inside single quotes, so it closes them, adds an escaped one and reopens:
  // it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool makeWithArc(const TempFolder& folder, const std::string& archive, const std::string& command,
                 const std::vector<Sample>& samples) {
  if (!haveProgram("arc")) return false;
  std::string names;
  for (const Sample& sample : samples) {
    writeHostFile(folder.file(sample.name), sample.content);
    names += " " + quoted(sample.name);
  }
  int status = 0;
  runCommand("cd " + quoted(folder.path()) + " && arc " + command + " " + quoted(archive) + names + " >/dev/null 2>&1",
             &status);
  // A missing arc answers false above; an arc that runs and fails throws.
  if (status != 0) throw std::runtime_error("arc " + command + " failed");
  return true;
}

}  // namespace arctest
