// M of every member into XDIR (see member_copy.h).
#include "support/member_copy.h"

#include <sstream>

namespace membertest {

scenario::Result zoomInto(const std::string& name, const std::string& bytes, const std::string& keys) {
  scenario::Tree tree;
  tree.file(name, bytes);
  scenario::Run run;
  run.keys = keys;
  return scenario::run(tree, run);
}

std::string numbered(int i) { return "M" + std::to_string(i) + ".TXT"; }

std::string outsideDestination(const scenario::Tree& tree) {
  std::istringstream lines(tree.listing());
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.find(" XDIR/") == std::string::npos) kept += line + "\n";
  return kept;
}

void checkCopyCase(const CopyCase& c, const std::string& defaultName) {
  scenario::Tree tree;
  tree.file(c.name.empty() ? defaultName : c.name, c.archive());
  tree.dir("XDIR");
  const std::string before = outsideDestination(tree);
  scenario::Run run;
  run.keys = "ZW*.*\rMXDIR\rZX";
  const scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(r.status, 0);
  for (const std::string& text : c.said) EXPECT_NE(r.output.find(text), std::string::npos) << scenario::visible(r.output);
  for (const std::string& text : c.unsaid) EXPECT_EQ(r.output.find(text), std::string::npos) << scenario::visible(r.output);
  for (const auto& [name, bytes] : c.files) {
    ASSERT_EQ(tree.exists("XDIR/" + name), bytes.has_value()) << name << "\n" << scenario::visible(r.output);
    if (bytes) {
      EXPECT_EQ(scenario::visible(tree.read("XDIR/" + name)), scenario::visible(*bytes)) << name;
    }
  }
  EXPECT_EQ(outsideDestination(tree), before);
}

}  // namespace membertest
