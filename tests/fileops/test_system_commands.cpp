// L, S and ! run for real: every form of log spec, the free-space question,
// and the escape to the command processor with what it saves and restores.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <ostream>
#include <string>
#include <vector>

#include "fileops/screen_text.h"
#include "support/scenario.h"

namespace {

using scenario::Tree;

using scenario::CaseName;
using scenario::typed;

// ------------------------------------------------------------------------ L

struct LogCase {
  const char* what;
  const char* cwd;        // where the program starts ("" the root)
  const char* answer;
  std::string before;     // the opening and first line where it starts
  std::string after;      // the opening and first line (or No files.) after L
};
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.what; }

class LogPrompt : public ::testing::TestWithParam<LogCase> {};

// The tree: A.TXT and B.BAK at the root, SUB with C.TXT and DEEP.
const std::string RootStart = screen::opening("C:\\", 4, 3) + screen::fileLine(1, "A", "TXT", 2);
const std::string SubStart = screen::opening("C:\\SUB", 2, 4) + screen::dirLine(1, ".");

TEST_P(LogPrompt, EverySpecFormLogsItsDirectoryAndMask) {
  const LogCase& c = GetParam();
  Tree tree;
  tree.file("A.TXT", "a");
  tree.file("B.BAK", "b");
  tree.file("SUB/C.TXT", "c");
  tree.dir("SUB/DEEP");
  scenario::Run run;
  run.cwd = c.cwd;
  run.keys = std::string("L") + c.answer + "\rX";
  scenario::Result r = scenario::run(tree, run);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(screen::masked(r.output), c.before + "L  New drive/mask? " + c.answer + "\n" + c.after + "X")
      << scenario::visible(r.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogPrompt,
    ::testing::Values(
        LogCase{"parent", "SUB", "..", SubStart, RootStart},
        LogCase{"bare_drive", "SUB", "C:", SubStart, SubStart},
        LogCase{"root", "SUB", "\\", SubStart, RootStart},
        LogCase{"drive_and_root", "SUB", "C:\\", SubStart, RootStart},
        LogCase{"mask", "", "*.BAK", RootStart,
                screen::opening("C:\\", 2, 1, "????????.BAK") + screen::fileLine(1, "B", "BAK", 2)},
        LogCase{"subdirectory", "", "SUB", RootStart, SubStart},
        LogCase{"subdirectory_with_separator", "", "SUB\\", RootStart,
                screen::opening("C:\\SUB", 0, 0, "        .   ") + std::string(screen::NoFiles)},
        LogCase{"missing_directory_with_mask", "", "NOSUCH\\*.TXT", RootStart,
                screen::opening("C:\\", 2, 1, "????????.TXT") + screen::fileLine(1, "A", "TXT", 2)},
        LogCase{"empty_answer_gives_up", "", "", RootStart, screen::fileLine(1, "A", "TXT", 2)}),
    CaseName());

// L is one of the keys of the "No files." state too.
TEST(LogPromptEmpty, WorksFromTheNoFilesState) {
  Tree tree;
  tree.file("A.TXT", "a");
  scenario::Run run;
  run.args = {"*.BAK"};
  run.keys = "L*.TXT\rX";
  scenario::Result r = scenario::run(tree, run);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(screen::masked(r.output), screen::opening("C:\\", 0, 0, "????????.BAK") + std::string(screen::NoFiles) +
                                          "L  New drive/mask? *.TXT\n" +
                                          screen::opening("C:\\", 2, 1, "????????.TXT") +
                                          screen::fileLine(1, "A", "TXT", 2) + "X")
      << scenario::visible(r.output);
}

// ------------------------------------------------------------------------ S

struct FreeSpaceCase {
  const char* answer;
  const char* said;   // after the echoed answer and its line end
};
void PrintTo(const FreeSpaceCase& c, std::ostream* os) { *os << '"' << c.answer << '"'; }

class ShowFreeSpace : public ::testing::TestWithParam<FreeSpaceCase> {};

// Any letter in either case names its drive; anything else ends the
// command without a word. A letter that names no drive says so.
TEST_P(ShowFreeSpace, AnswersForTheFirstCharacter) {
  const FreeSpaceCase& c = GetParam();
  Tree tree;
  tree.file("A.TXT", "a");
  tree.addDrive('D');
  scenario::Result r = scenario::run(tree, typed(std::string("S") + c.answer + "\rX"));
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string line = screen::fileLine(1, "A", "TXT", 2);
  EXPECT_EQ(screen::masked(r.output),
            screen::opening("C:\\", 2, 1) + line + "S  Which drive? " + c.answer + "\n" + c.said + line + "X")
      << scenario::visible(r.output);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShowFreeSpace,
                         ::testing::Values(FreeSpaceCase{"C", "\n#K remaining on drive C:\n"},
                                           FreeSpaceCase{"c", "\n#K remaining on drive C:\n"},
                                           FreeSpaceCase{"d:", "\n#K remaining on drive D:\n"},
                                           FreeSpaceCase{"5", ""}, FreeSpaceCase{"\\", ""},
                                           FreeSpaceCase{"q", "\a  Invalid drive.\n"}, FreeSpaceCase{"", ""}));

// The figure is the drive's real free space in K.
TEST(ShowFreeSpaceFigure, MatchesTheStatusLine) {
  Tree tree;
  tree.file("A.TXT", "a");
  scenario::Result r = scenario::run(tree, typed("SC\rX"));
  ASSERT_EQ(r.status, 0) << r.errors;
  std::smatch status, remaining;
  ASSERT_TRUE(std::regex_search(r.output, status, std::regex(R"( (\d+)K free\.)")));
  ASSERT_TRUE(std::regex_search(r.output, remaining, std::regex(R"(\n(\d+)K remaining on drive C:)")));
  const long long shown = std::stoll(status[1]), said = std::stoll(remaining[1]);
  EXPECT_GT(said, 0);
  EXPECT_LE(std::llabs(shown - said), 1024) << "status " << shown << " S " << said;
}

// ------------------------------------------------------------------------ !

// A small command processor: it notes its name and where it ran in a record
// file, wanders off to another directory and returns.
void writeShell(const std::string& path, const std::string& record) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "#!/bin/sh\necho \"$(basename \"$0\") $(pwd)\" >> '%s'\ncd /\nexit 3\n", record.c_str());
  std::fclose(f);
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
}

std::string readFile(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

const std::string EscapeBanner = "!\nType EXIT to return to vord.\n";

// With COMSPEC unset the command processor is the user's shell. The
// catalogue, the current entry and the logged directory are as before; the
// copy buffer comes back at its size.
TEST(ShellEscape, RunsTheUsersShellAndComesBackToTheSamePlace) {
  Tree tree;
  tree.file("SUB/A.TXT", "a");
  tree.file("SUB/B.TXT", "b");
  const std::string record = tree.scratch() + "/record";
  writeShell(tree.scratch() + "/myshell", record);
  scenario::Run run;
  run.args = {"SUB"};
  run.env = {{"SHELL", tree.scratch() + "/myshell"}};
  run.keys = "   ?!?.NEW\rX";
  scenario::Result r = scenario::run(tree, run);
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(readFile(record), "myshell " + tree.root() + "/SUB\n");
  const std::string output = screen::masked(r.output);
  const std::string line = screen::fileLine(4, "B", "TXT", 2);
  EXPECT_NE(output.find(line + EscapeBanner + line + "?"), std::string::npos) << scenario::visible(r.output);
  static const std::regex buffer(R"( +\d+K used for memory buffer\.)");
  std::vector<std::string> buffers;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), buffer);
       it != std::sregex_iterator(); ++it) {
    buffers.push_back(it->str());
  }
  ASSERT_EQ(buffers.size(), 2u);
  EXPECT_EQ(buffers[0], buffers[1]);
  // The directory made after the escape lands in the logged SUB.
  EXPECT_TRUE(tree.exists("SUB/new"));
}

struct ComspecCase {
  const char* what;
  std::vector<const char*> programs;   // made in a folder that PATH names
  const char* comspec;                 // "$BIN/" stands for that folder
  const char* ran;                     // the name the record shows, "" none
};
void PrintTo(const ComspecCase& c, std::ostream* os) { *os << c.what; }

class ShellEscapeComspec : public ::testing::TestWithParam<ComspecCase> {};

// COMSPEC is looked for as given, then along PATH; a name without an
// extension is tried with ".com", then ".exe", then as it stands. A
// command processor that is not found gives message 7, and the program
// goes on.
TEST_P(ShellEscapeComspec, FindsTheCommandProcessorOrSaysItCannot) {
  const ComspecCase& c = GetParam();
  Tree tree;
  tree.file("A.TXT", "a");
  const std::string bin = tree.scratch() + "/bin";
  ASSERT_EQ(::mkdir(bin.c_str(), 0755), 0);
  const std::string record = tree.scratch() + "/record";
  for (const std::string name : c.programs) {
    if (name.find('/') != std::string::npos) ::mkdir((bin + "/" + name.substr(0, name.find('/'))).c_str(), 0755);
    writeShell(bin + "/" + name, record);
  }
  std::string comspec = c.comspec;
  if (comspec.rfind("$BIN/", 0) == 0) comspec = bin + comspec.substr(4);
  scenario::Run run;
  run.env = {{"COMSPEC", comspec}, {"PATH", "/nonexistent::" + bin + ":/usr/bin:/bin"}};
  run.keys = "!X";
  scenario::Result r = scenario::run(tree, run);
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string line = screen::fileLine(1, "A", "TXT", 2);
  const std::string said = *c.ran ? "" : "\a\nSorry - not enough memory\n";
  EXPECT_EQ(screen::masked(r.output), screen::opening("C:\\", 2, 1) + line + EscapeBanner + said + line + "X")
      << scenario::visible(r.output);
  EXPECT_EQ(readFile(record), *c.ran ? std::string(c.ran) + " " + tree.root() + "\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShellEscapeComspec,
    ::testing::Values(ComspecCase{"missing", {}, "nosuchcmd", ""},
                      ComspecCase{"missing_with_path", {"other"}, "$BIN/nosuchcmd", ""},
                      ComspecCase{"com_before_exe_before_bare", {"cmd.com", "cmd.exe", "cmd"}, "cmd", "cmd.com"},
                      ComspecCase{"exe_before_bare", {"cmd.exe", "cmd"}, "cmd", "cmd.exe"},
                      ComspecCase{"bare_name_along_path", {"cmd"}, "cmd", "cmd"},
                      ComspecCase{"name_with_extension_as_given", {"cmd.sh", "cmd.sh.com"}, "cmd.sh", "cmd.sh"},
                      ComspecCase{"full_path", {"cmd"}, "$BIN/cmd", "cmd"},
                      // A name with a directory is not looked for along PATH.
                      ComspecCase{"relative_path_not_along_path", {"sub/cmd"}, "sub/cmd", ""}),
    CaseName());

// Under that system the escape does nothing at all.
TEST(ShellEscapeConcurrent, DoesNothingUnderCpcdos41) {
  Tree tree;
  tree.file("A.TXT", "a");
  const std::string record = tree.scratch() + "/record";
  writeShell(tree.scratch() + "/myshell", record);
  scenario::Run run;
  run.env = {{"OS", "CPCDOS 4.1"}, {"SHELL", tree.scratch() + "/myshell"}};
  run.keys = "!X";
  scenario::Result r = scenario::run(tree, run);
  ASSERT_EQ(r.status, 0) << r.errors;
  const std::string line = screen::fileLine(1, "A", "TXT", 2);
  EXPECT_EQ(screen::masked(r.output), screen::opening("C:\\", 2, 1) + line + "!" + line + "X")
      << scenario::visible(r.output);
  EXPECT_EQ(readFile(record), "");
}

}  // namespace
