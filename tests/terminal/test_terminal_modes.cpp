// The terminal a user gets back: whatever way VORDEL ends, `stty -a` on the
// terminal afterwards shows exactly what it showed before the program
// started: echo, line editing, signal keys, flow control, output processing,
// the control characters, the speed and the window size. A shell on the
// pseudo-terminal records `stty -a`, runs the program, and records it again.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fileops/screen_text.h"
#include "support/scenario.h"

namespace {

// $WAY picks how the program ends. For SIGTERM the program runs in the
// background with the terminal as its input (a background job of a shell
// without job control would otherwise read /dev/null); once its screen has
// shown, the test sends the shell SIGUSR1 and the shell passes SIGTERM on.
constexpr const char* Script = R"(
stty -a > "$OUT/before" || exit 90
case "$WAY" in
  term)
    trap 'kill -TERM "$pid"' USR1
    exec 3<&0
    "$VORDEL" <&3 3<&- &
    pid=$!
    # The first wait ends with SIGUSR1, the second gives the program's
    # status; the shell's own word on how the job ended is not wanted.
    wait "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    ;;
  *)
    "$VORDEL"
    ;;
esac
echo "status $?" > "$OUT/status"
stty -a > "$OUT/after"
)";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct WayOut {
  const char* label;
  const char* way;
  std::string keys;
  std::vector<std::pair<std::string, std::string>> env;
  int endSignal;          // sent to the shell after the keys
  const char* status;     // as the shell saw it
  const char* message;    // shown on the way
};
void PrintTo(const WayOut& w, std::ostream* os) { *os << w.label; }

class TerminalModes : public ::testing::TestWithParam<WayOut> {};

TEST_P(TerminalModes, SttyShowsTheSameSettingsAfterTheProgramEnds) {
  const WayOut& w = GetParam();
  scenario::Tree tree;
  tree.file("A.TXT", "hello\r\n");
  scenario::Run run;
  run.pty = true;
  run.program = "/bin/sh";
  run.args = {"-c", Script};
  run.env = w.env;
  run.env.push_back({"VORDEL", VORDEL_BINARY});
  run.env.push_back({"OUT", tree.scratch()});
  run.env.push_back({"WAY", w.way});
  run.keys = w.keys;
  run.endSignal = w.endSignal;
  run.timeoutMs = 20000;
  const scenario::Result r = scenario::run(tree, run);
  ASSERT_FALSE(r.timedOut) << scenario::visible(r.output, true);
  const std::string output = screen::withoutCR(r.output);
  EXPECT_NE(output.find(w.message), std::string::npos) << scenario::visible(r.output, true);
  EXPECT_EQ(readFile(tree.scratch() + "/status"), std::string(w.status) + "\n");
  const std::string before = readFile(tree.scratch() + "/before");
  EXPECT_NE(before.find(" icanon"), std::string::npos) << before;
  EXPECT_EQ(readFile(tree.scratch() + "/after"), before);
  EXPECT_TRUE(r.terminalRestored);
  EXPECT_EQ(r.errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, TerminalModes,
    ::testing::Values(
        WayOut{"X", "run", scenario::waitFor("1. C:A") + "X", {}, 0, "status 0", " : X"},
        // Too little memory for the record store and the copy buffer.
        WayOut{"FatalError", "run", "", {{"VORDEL_MEMORY", "4096"}}, 0, "status 1", "\a\nSorry - not enough memory\n"},
        WayOut{"SIGTERM", "term", scenario::waitFor("1. C:A"), {}, SIGUSR1, "status 143", "1. C:A       .TXT"}),
    [](const ::testing::TestParamInfo<WayOut>& p) { return std::string(p.param.label); });

}  // namespace
