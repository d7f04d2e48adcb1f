// Scenario tests: the program run for real on a small temporary tree.
//
// A scenario builds a tree of files (names, contents, attributes, dates) in a
// temporary folder, starts build/vordel with drive C: mapped onto it, feeds
// it keys on standard input (or through a pseudo-terminal), and compares the
// exact bytes it printed and the tree it left behind.
//
//     #include "support/scenario.h"
//
//     TEST(Browse, EmptyDirectoryShowsNoFiles) {
//       scenario::Tree tree;                          // C: = an empty folder
//       tree.file("README.TXT", "hello\r\n", "R", scenario::DosStamp{1987, 8, 24, 13, 45, 10});
//       tree.dir("SUB");
//       scenario::Result r = scenario::run(tree, {.keys = "TX"});
//       EXPECT_EQ(r.status, 0);
//       EXPECT_EQ(r.output, "\nVORDEL 3 - ...");
//       EXPECT_EQ(r.errors, "");                      // nothing on stderr
//       EXPECT_TRUE(tree.exists("README.TXT"));
//     }
//
// Inside a TEST body write scenario::Run in full: the bare name Run means
// the test's own Run() member there.
//
// Pseudo-terminal runs deliver what only a terminal can: keys polled while a
// command runs, escape sequences, raw mode and its restore.
//
//     scenario::Run run;
//     run.pty = true;
//     run.keys = "V" + scenario::waitFor("line 40") + "\x13" + scenario::pause() + " X";
//     scenario::Result r = scenario::run(tree, run);
//     EXPECT_TRUE(r.terminalRestored);
//     // On a terminal each line feed goes out as CR LF: compare with
//     // scenario::crlf("expected text with \n") or scenario::stripCR(r.output).
//
// The child's environment is clean and fixed: PATH (the test's own), TZ=UTC,
// LC_ALL=C, HOME (an empty folder outside the drives), VORDEL_DRIVES (every
// drive of the tree, "C=<root>" by default), VORDEL_PRINTER (a file outside
// the drives; its bytes come back in Result::printer), TERM=vt100 in pty mode,
// and the sanitizer option variables when the test process has them. OS,
// COMSPEC, SHELL and everything else are unset unless Run::env gives them;
// Run::unset removes any of the fixed ones.
//
// Attributes live where the program keeps them: read-only is the owner write
// bit; hidden, system and archive are the extended attribute user.DOSATTRIB
// ("0x%02x"). A file without that attribute counts as archive set. Dates set
// the host modification time; DOS time is local time and every run (and the
// test process itself, from the harness's start-up) uses TZ=UTC.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace scenario {

// A DOS date and time (local time = UTC in every scenario).
struct DosStamp {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// A temporary folder standing in for one or more drives; removed with
// everything in it when the Tree goes out of scope. Relative paths use '/'
// and may start with a drive ("D:SUB/X.TXT"); without one they are on C:.
// Failures to build the tree throw std::runtime_error with the host reason.
class Tree {
 public:
  Tree();
  ~Tree();
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // The host folder of drive C:.
  const std::string& root() const;
  // The host path of a relative path (drive prefix allowed).
  std::string path(std::string_view rel) const;
  // Adds drive letter ('D', ...) as a folder of its own; answers its host
  // folder. Every drive goes into the default VORDEL_DRIVES.
  const std::string& addDrive(char letter);
  // The VORDEL_DRIVES text of this tree, e.g. "C=/tmp/x/c;D=/tmp/x/d".
  std::string drives() const;
  // A folder outside every drive, private to this tree (HOME of runs, the
  // printer file, scratch files of the test itself).
  const std::string& scratch() const;

  // Writes a file (parent folders are made as needed). attrs holds letters:
  // R read-only, H hidden, S system, A archive (the default), "-A" archive
  // clear; e.g. "RH", "S-A". The archive bit alone writes no extended
  // attribute, like a file that has never been backed up. stamp sets the
  // modification time.
  void file(std::string_view rel, std::string_view content, std::string_view attrs = "",
            std::optional<DosStamp> stamp = {});
  // A folder (parents made as needed); attrs as for file (R clears the write
  // bits of the folder). A folder's time changes whenever an entry is made
  // in it: give folder times last, with setStamp ("" is drive C:'s root).
  void dir(std::string_view rel, std::string_view attrs = "", std::optional<DosStamp> stamp = {});
  void symlink(std::string_view rel, std::string_view target);
  // Changes the attributes or the time of an existing entry.
  void setAttributes(std::string_view rel, std::string_view attrs);
  void setStamp(std::string_view rel, DosStamp stamp);

  std::string read(std::string_view rel) const;    // the whole file; throws when missing
  bool exists(std::string_view rel) const;          // lstat succeeds
  // "R.HSA" style letters of an entry as the program sees them ('.' = clear):
  // read-only, hidden, system, archive; e.g. "R..A".
  std::string attributes(std::string_view rel) const;

  // The tree left behind, for exact comparison: one line per entry of every
  // drive, sorted by path (drives other than C: prefixed "D:"), the path
  // always from column 56:
  //   d ....                                                 SUB
  //   f R..A 1987-08-24 13:45:10         12 5b6f0e3a91c2d477 SUB/A.TXT
  //   f ...A new                          0 cbf29ce484222325 D:NEW.TXT
  //   l                                                      SUB/LOOP -> .
  // Type, attribute letters as attributes() gives them, the modification
  // time (UTC), the size and FNV-1a 64 of the contents. A time within the
  // life of this Tree shows as "new", so that a file the program has just
  // written compares the same on every run. Folder times are not shown.
  std::string listing() const;

 private:
  std::string base_;      // the temporary folder holding everything
  std::string root_;      // drive C:
  std::string scratch_;
  std::vector<std::pair<char, std::string>> drives_;
  long long createdAt_;   // seconds, for "new" in the listing
  std::string hostPath(std::string_view rel) const;
  friend struct TreeAccess;
};

// Pause markers inside Run::keys (both modes): the keys before the marker are
// delivered, then the harness waits. They are byte pairs that no test types
// (00h FEh / 00h FDh), so every other byte of keys goes to the program as is.
std::string pause(int milliseconds = 100);
// Waits until the program's output (after the point where the last wait
// matched) holds text, then goes on feeding keys.
std::string waitFor(std::string_view text);

struct Run {
  std::string keys;                                            // bytes typed, with markers
  std::vector<std::string> args;                               // argv[1...]
  std::vector<std::pair<std::string, std::string>> env;        // set or override
  std::vector<std::string> unset;                              // remove fixed variables
  std::string cwd;             // relative to C:'s root ("SUB"), or absolute; default the root
  bool pty = false;            // run under a pseudo-terminal
  int rows = 24, cols = 80;    // pty window size
  std::string program;         // default build/vordel (VORDEL_BINARY)
  long long fileSizeLimit = -1;   // bytes (RLIMIT_FSIZE), as `ulimit -f`
  int endSignal = 0;           // after the keys: send this signal (SIGTERM, SIGHUP...)
  bool closeInput = true;      // pipe mode: close stdin after the keys (end of input)
  bool awaitRawMode = true;    // pty: hold the keys until the program has set raw mode
                               // (at most 3 s), so the terminal never echoes them
  int timeoutMs = 30000;       // then the program's process group is killed
};

struct Result {
  std::string output;          // every byte written to standard output (pty: the terminal)
  std::string errors;          // standard error (also in pty mode)
  std::string printer;         // what reached the default VORDEL_PRINTER file
  int status = -1;             // exit status, or 128 + signal number
  bool timedOut = false;       // killed after Run::timeoutMs (or a waitFor never matched)
  bool terminalRestored = true;   // pty: terminal modes at exit equal those at start
};

Result run(const Tree& tree, const Run& run);
// The run of tree with keys typed and nothing else set.
Result runWithKeys(const Tree& tree, const std::string& keys);

// The child's clean environment described above, for a run of the tree
// whose printer file is printerPath (pty mode adds TERM).
std::vector<std::string> environment(const Tree& tree, const Run& run, const std::string& printerPath);
// The program a run starts: Run::program, or build/vordel.
std::string programPath(const Run& run);

// A run that types keys and sets nothing else.
inline Run typed(std::string keys) {
  Run run;
  run.keys = std::move(keys);
  return run;
}

// Names the cases of a parameterised table after their "what".
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
    return param.param.what;
  }
};

// Output helpers. crlf turns every LF into CR LF (the terminal's line ends);
// stripCR drops the CR of every CR LF pair.
std::string crlf(std::string_view text);
std::string stripCR(std::string_view text);
// Shows bytes in the scenario-file notation (tests/scenarios/README.md):
// control bytes as <ESC>, <BEL>, <CR>, <TAB>, <NUL>, <BS>, <^C>, <xHH>; LF
// stays a line break. With terminal set, CR LF is the line break and a lone
// LF shows as <LF>. Failure messages use it, so that they are readable and
// can be pasted into a .scn file.
std::string visible(std::string_view bytes, bool terminal = false);
// The reverse: notation to bytes. With keys set, <PAUSE>, <PAUSE ms> and
// <WAIT text> become the markers of pause() and waitFor(). Text in angle
// brackets that is no known name stays as it is ("<SUB     .   >"). With
// terminal set, each line break of the text stands for CR LF.
std::string decode(std::string_view text, bool keys = false, bool terminal = false);

// True when the folder's file system keeps user extended attributes.
bool xattrsSupported(const std::string& folder);

}  // namespace scenario
