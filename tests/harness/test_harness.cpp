// The harness itself, proven with stand-in programs (/bin/sh, /bin/cat), so
// that a scenario failure always means the program and never the harness:
// keys reach standard input unchanged, output is captured byte for byte, the
// environment is the documented clean one, and trees are built and listed
// with the attributes and dates the program will read.
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <gtest/gtest.h>

#include <string>

#include "support/scenario.h"

namespace {

using scenario::Tree;

// Args hold the words after the program's own name, so "-c" comes first. Words pushed after the
// script become the shell's $0, $1 and so on.
scenario::Run shell(const std::string& script) {
  scenario::Run r;
  r.program = "/bin/sh";
  r.args = {"-c", script};
  return r;
}

// "(none)" stands for any failed read: a missing attribute, but also a value over 31 bytes, which
// getxattr refuses with ERANGE. The string is built from the returned length, because the value
// need not end in a NUL.
std::string xattrOf(const std::string& path) {
  char buf[32] = {};
  ssize_t n = ::getxattr(path.c_str(), "user.DOSATTRIB", buf, sizeof buf - 1);
  return n < 0 ? std::string("(none)") : std::string(buf, static_cast<std::size_t>(n));
}

TEST(HarnessRun, KeysReachStandardInputByteForByte) {
  Tree tree;
  scenario::Run r;
  r.program = "/bin/cat";
  // The literal spells nine bytes, so a length of 10 takes in its closing NUL; with the appended
  // one, two zero bytes stand before "end", 14 bytes in all. Keys cut at a NUL on the way would
  // lose "end".
  r.keys = std::string("X\r\x1b[A\x03 \xff\x90", 10) + std::string(1, '\0') + "end";
  scenario::Result res = scenario::run(tree, r);
  EXPECT_EQ(res.output, std::string("X\r\x1b[A\x03 \xff\x90", 10) + std::string(1, '\0') + "end");
  EXPECT_EQ(res.status, 0);
  EXPECT_FALSE(res.timedOut);
  EXPECT_EQ(res.errors, "");
}

TEST(HarnessRun, LargeInputAndOutputDoNotDeadlock) {
  // Both pipes fill up at once: the harness must feed and read together.
  Tree tree;
  scenario::Run r;
  r.program = "/bin/cat";
  // 1 << 20 is 1048576 bytes, sixteen times the 65536 a Linux pipe holds by default.
  r.keys = std::string(1 << 20, 'k');
  scenario::Result res = scenario::run(tree, r);
  EXPECT_EQ(res.output.size(), r.keys.size());
  EXPECT_FALSE(res.timedOut);
}

TEST(HarnessRun, EnvironmentIsCleanAndFixed) {
  Tree tree;
  tree.addDrive('D');
  tree.dir("SUB");
  // ${OS-unset} prints "unset" only for a variable that is absent, while a plain $LC_ALL prints
  // nothing whether it is absent or empty.
  scenario::Run r = shell(
      "echo \"TZ=$TZ HOME=$HOME\"; echo \"DRIVES=$VORDEL_DRIVES\"; echo \"PRN=$VORDEL_PRINTER\";"
      "echo \"OS=${OS-unset} COMSPEC=${COMSPEC-unset} SHELL=${SHELL-unset} X=${X-unset}\";"
      "echo \"TERM=${TERM-unset} LC_ALL=$LC_ALL\"; pwd; echo \"$0|$1|$2\"");
  r.args.push_back("first word");
  r.args.push_back("");
  r.env = {{"X", "1"}, {"OS", "CPCDOS 4.1"}};
  r.unset = {"LC_ALL"};
  r.cwd = "SUB";
  scenario::Result res = scenario::run(tree, r);
  // The printer's path is not known beforehand, so it is cut out of the output (4 is the length of
  // "PRN="), checked to start with the scratch folder, and then put into the expected text below.
  std::string prn = res.output.substr(res.output.find("PRN=") + 4);
  prn = prn.substr(0, prn.find('\n'));
  EXPECT_EQ(prn.rfind(tree.scratch() + "/", 0), 0u) << prn;
  EXPECT_EQ(res.output,
            "TZ=UTC HOME=" + tree.scratch() + "/home\n" + "DRIVES=C=" + tree.root() + ";D=" +
                tree.path("D:") + "\n" + "PRN=" + prn + "\n" +
                "OS=CPCDOS 4.1 COMSPEC=unset SHELL=unset X=1\n" + "TERM=unset LC_ALL=\n" +
                tree.path("SUB") + "\n" + "first word||\n");
}

TEST(HarnessRun, ExitStatusSignalsAndTimeouts) {
  struct Case {
    const char* script;
    int timeoutMs;
    int status;
    bool timedOut;
  };
  // Death by a signal is reported as 128 plus its number: SIGTERM 15 gives 143, SIGKILL 9 gives
  // 137. The background sleep inherits the output pipe for 60 seconds, so reading on to end of
  // file would pass the 30 second limit and show a timeout instead of status 3.
  const Case cases[] = {
      {"exit 0", 30000, 0, false},
      {"exit 7", 30000, 7, false},
      {"kill -TERM $$", 30000, 128 + SIGTERM, false},
      {"sleep 60", 300, 128 + SIGKILL, true},
      // A helper left running in the background must not hold the run open.
      {"sleep 60 & exit 3", 30000, 3, false},
  };
  for (const Case& c : cases) {
    Tree tree;
    scenario::Run r = shell(c.script);
    r.timeoutMs = c.timeoutMs;
    scenario::Result res = scenario::run(tree, r);
    EXPECT_EQ(res.status, c.status) << c.script;
    EXPECT_EQ(res.timedOut, c.timedOut) << c.script;
  }
}

TEST(HarnessRun, StandardErrorAndPrinterAreSeparate) {
  Tree tree;
  scenario::Result res =
      scenario::run(tree, shell("echo out; echo err >&2; printf 'page' >> \"$VORDEL_PRINTER\""));
  EXPECT_EQ(res.output, "out\n");
  EXPECT_EQ(res.errors, "err\n");
  EXPECT_EQ(res.printer, "page");
}

TEST(HarnessRun, StartFailureIsReported) {
  Tree tree;
  scenario::Run r;
  r.program = tree.path("missing-program");
  scenario::Result res = scenario::run(tree, r);
  // A program that cannot be started comes back as an ordinary result, with the status a shell
  // gives for a command not found.
  EXPECT_EQ(res.status, 127);
  EXPECT_NE(res.errors, "");
}

TEST(HarnessRun, FileSizeLimitApplies) {
  Tree tree;
  // An ignored signal stays ignored across exec, so head sees its write fail at the limit instead
  // of being killed by SIGXFSZ. The limit counts for files only; "done" still goes through the
  // pipe.
  scenario::Run r = shell("trap '' XFSZ; head -c 10000 /dev/zero > big; echo done");
  r.fileSizeLimit = 4096;
  scenario::Result res = scenario::run(tree, r);
  EXPECT_EQ(res.output, "done\n");
  EXPECT_EQ(tree.read("big").size(), 4096u);
}

TEST(HarnessRun, WaitForHoldsKeysUntilOutputAppears) {
  // Each answer is typed only after its prompt: "read" would take both
  // lines at once if the second were typed early, and "b" would stay empty.
  Tree tree;
  scenario::Run r = shell("read a; echo \"got $a\"; read b; echo \"then $b\"; read c; echo \"last $c\"");
  // waitFor and pause return markers that travel inside the keys and are acted on, not sent. "two"
  // is held until "got one" has been printed.
  r.keys = "one\n" + scenario::waitFor("got one") + "two\n" + scenario::pause(50) + "three\n";
  scenario::Result res = scenario::run(tree, r);
  EXPECT_EQ(res.output, "got one\nthen two\nlast three\n");
  EXPECT_FALSE(res.timedOut);
}

TEST(HarnessRun, WaitThatNeverMatchesIsATimeout) {
  Tree tree;
  scenario::Run r = shell("echo hello; cat >/dev/null");
  // The "x" is never sent, and cat sees no end of input while keys are outstanding, so only the
  // 400 ms limit ends the run. Output gathered before the kill must still be returned.
  r.keys = scenario::waitFor("never printed") + "x";
  r.timeoutMs = 400;
  scenario::Result res = scenario::run(tree, r);
  EXPECT_TRUE(res.timedOut);
  EXPECT_EQ(res.output, "hello\n");
}

TEST(HarnessRun, OpenInputWithoutEndSignal) {
  // closeInput false: the program sees no end of input; a signal ends it.
  Tree tree;
  // The shell runs a trap only once its foreground command has ended, so the short sleeps keep the
  // answer to SIGTERM quick.
  scenario::Run r = shell("trap 'echo term; exit 4' TERM; read a; echo \"$a\"; while :; do sleep 0.02; done");
  // The echoed "k" proves that the trap, set first, is in place. A signal sent earlier could kill
  // the shell and give 143 instead of 4.
  r.keys = "k\n" + scenario::waitFor("k\n");
  r.closeInput = false;
  r.endSignal = SIGTERM;
  scenario::Result res = scenario::run(tree, r);
  EXPECT_EQ(res.output, "k\nterm\n");
  EXPECT_EQ(res.status, 4);
}

// ---------------------------------------------------------------- pty mode

TEST(HarnessPty, TerminalOutputAndRestoredModes) {
  struct Case {
    const char* name;
    const char* script;
    bool restored;
  };
  // The script sets raw mode, reads three keys, shows them and either puts
  // the terminal back or leaves it raw.
  const Case cases[] = {
      {"restores", "old=$(stty -g); stty raw -echo; k=$(dd bs=1 count=3 2>/dev/null); stty \"$old\"; "
                   "[ -t 0 ] && echo \"tty [$k]\"; echo err >&2",
       true},
      {"leaves raw", "stty raw -echo; k=$(dd bs=1 count=3 2>/dev/null); echo \"raw [$k]\"", false},
  };
  for (const Case& c : cases) {
    Tree tree;
    scenario::Run r = shell(c.script);
    r.pty = true;
    r.keys = "abc";
    scenario::Result res = scenario::run(tree, r);
    EXPECT_EQ(res.terminalRestored, c.restored) << c.name;
    EXPECT_EQ(res.status, 0) << c.name;
    // Raw mode was awaited, so the keys were never echoed; a restored
    // terminal turns LF into CR LF again, a raw one does not.
    if (c.restored) {
      EXPECT_EQ(res.output, "tty [abc]\r\n") << scenario::visible(res.output);
      // A bare LF shows that standard error bypasses the terminal, which by now would have turned
      // it into CR LF.
      EXPECT_EQ(res.errors, "err\n");
    } else {
      EXPECT_EQ(res.output, "raw [abc]\n") << scenario::visible(res.output);
    }
  }
}

TEST(HarnessPty, WindowSizeAndTimedKeys) {
  Tree tree;
  scenario::Run r = shell(
      "stty size; old=$(stty -g); stty raw -echo; a=$(dd bs=1 count=1 2>/dev/null); printf 'ready'; "
      "b=$(dd bs=1 count=1 2>/dev/null); stty \"$old\"; echo \" $a$b\"");
  r.pty = true;
  r.rows = 30;
  r.cols = 100;
  // "1" fills a, "ready" releases "2" for b, and the last echo prints " 12" after "ready". The
  // size line comes before raw mode and the last line after it, so both end in CR LF.
  r.keys = "1" + scenario::waitFor("ready") + "2";
  scenario::Result res = scenario::run(tree, r);
  EXPECT_EQ(res.output, "30 100\r\nready 12\r\n") << scenario::visible(res.output, true);
  EXPECT_TRUE(res.terminalRestored);
}

TEST(HarnessPty, HangupSignalAtEnd) {
  Tree tree;
  scenario::Run r = shell("trap 'echo hup; exit 5' HUP; old=$(stty -g); stty raw -echo; printf 'up'; "
                "while :; do sleep 0.02; done");
  r.pty = true;
  // "up" is printed after the trap and raw mode are set, so the hangup cannot arrive too early.
  // The terminal stays raw, which is why "hup" ends in a bare LF.
  r.keys = scenario::waitFor("up");
  r.endSignal = SIGHUP;
  scenario::Result res = scenario::run(tree, r);
  EXPECT_EQ(res.status, 5);
  EXPECT_EQ(res.output, "uphup\n");
  EXPECT_FALSE(res.terminalRestored);
}

// ---------------------------------------------------------------- trees

TEST(HarnessTree, BuildsAttributesDatesAndListsThem) {
  Tree tree;
  if (!scenario::xattrsSupported(tree.root())) GTEST_SKIP() << "no user extended attributes here";
  const scenario::DosStamp when{1987, 8, 24, 13, 45, 10};
  // Attribute letters are added to the archive bit a new file has by default: "" lists as ...A and
  // "HS" as .HSA, while "-A" takes the bit away.
  tree.file("PLAIN.TXT", "hello", "", when);
  tree.file("RO.TXT", "", "R", when);
  tree.file("SUB/HID.DAT", "x", "HS", when);
  tree.file("SUB/BACKED.UP", "y", "-A", when);
  tree.file("NEW.TXT", "new");
  tree.dir("EMPTY");
  tree.symlink("SUB/LOOP", ".");
  tree.addDrive('d');
  // The latest date and time a FAT directory entry can hold; its seconds go in steps of two. The
  // drive was added as 'd' and is reached as "D:".
  tree.file("D:OTHER.TXT", "z", "", scenario::DosStamp{2107, 12, 31, 23, 59, 58});

  // A file with just the default archive bit gets no stored attribute. 0x26 is archive 0x20 plus
  // system 0x04 plus hidden 0x02, and 0x00 must be stored to say that archive is off.
  EXPECT_EQ(xattrOf(tree.path("PLAIN.TXT")), "(none)");
  EXPECT_EQ(xattrOf(tree.path("SUB/HID.DAT")), "0x26");
  EXPECT_EQ(xattrOf(tree.path("SUB/BACKED.UP")), "0x00");
  struct stat st {};
  ASSERT_EQ(::stat(tree.path("RO.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_EQ(tree.attributes("RO.TXT"), "R..A");
  EXPECT_EQ(tree.attributes("SUB/HID.DAT"), ".HSA");
  EXPECT_EQ(tree.attributes("EMPTY"), "....");
  EXPECT_EQ(tree.read("PLAIN.TXT"), "hello");
  EXPECT_TRUE(tree.exists("SUB/LOOP"));
  EXPECT_FALSE(tree.exists("MISSING"));

  // 49 blanks fill the columns a directory lacks: 1 + 19 for the date, 11 for the size, 1 + 16 for
  // the hex digits and 1 before the name. A link also lacks the four attribute letters, hence its
  // four extra blanks.
  const std::string pad(49, ' ');
  EXPECT_EQ(tree.listing(),
            "f ...A 2107-12-31 23:59:58          1 af63f74c86021a6d D:OTHER.TXT\n"
            "d ...." + pad + "EMPTY\n"
            "f ...A new                          3 2138d5192571b731 NEW.TXT\n"
            "f ...A 1987-08-24 13:45:10          5 a430d84680aabd0b PLAIN.TXT\n"
            "f R..A 1987-08-24 13:45:10          0 cbf29ce484222325 RO.TXT\n"
            "d ...." + pad + "SUB\n"
            "f .... 1987-08-24 13:45:10          1 af63f44c86021554 SUB/BACKED.UP\n"
            "f .HSA 1987-08-24 13:45:10          1 af63f54c86021707 SUB/HID.DAT\n"
            "l " + pad + "    SUB/LOOP -> .\n");
}

TEST(HarnessTree, RemovedWithEverythingInIt) {
  std::string base;
  {
    // The inner scope runs the destructor before the check below. Entries in a folder of mode 0555
    // cannot be deleted by an ordinary user, so the cleanup has to give write permission back
    // first.
    Tree tree;
    tree.file("A/B/C.TXT", "c", "R");
    tree.dir("LOCKED");
    tree.file("LOCKED/IN.TXT", "i");
    tree.setAttributes("LOCKED", "R");
    ::chmod(tree.path("LOCKED").c_str(), 0555);
    base = tree.root();
  }
  struct stat st {};
  EXPECT_NE(::stat(base.c_str(), &st), 0);
}

TEST(HarnessTree, BadAttributeLettersAndMissingDrivesThrow) {
  Tree tree;
  EXPECT_THROW(tree.file("A.TXT", "", "Q"), std::runtime_error);
  EXPECT_THROW(tree.file("E:A.TXT", ""), std::runtime_error);
  EXPECT_THROW(tree.read("NONE.TXT"), std::runtime_error);
}

// ---------------------------------------------------------------- notation

TEST(HarnessNotation, DecodeAndVisibleAgree) {
  struct Case {
    std::string text;    // in the notation
    std::string bytes;   // what it stands for
  };
  // Each case runs both ways, so its text must use the spelling visible() picks, such as <^C> and
  // not <x03>. A "<" is written <x3c> only where it would otherwise read as a name; the directory
  // line keeps its own.
  const Case cases[] = {
      {"<ESC>[7m.<ESC>[0m", "\x1b[7m.\x1b[0m"},
      {"<BEL>Not found<CR>", "\aNot found\r"},
      {"a<TAB>b<^C><^S><ESC>", "a\tb\x03\x13\x1b"},
      {"<x9a><xff><NUL>", std::string("\x9a\xff\x00", 3)},
      {"<SUB     .   >", "<SUB     .   >"},           // a directory line stays as it is
      {"line one\nline two<SP>", "line one\nline two "},   // a trailing blank survives editors
      {"<x3c>ESC>", "<ESC>"},                           // a literal that looks like a name
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scenario::decode(c.text), c.bytes) << c.text;
    EXPECT_EQ(scenario::visible(c.bytes), c.text) << c.text;
  }
  EXPECT_EQ(scenario::visible(std::string("\x01\x7f\x80", 3)), "<^A><DEL><x80>");
  // Other spellings of the same bytes.
  EXPECT_EQ(scenario::decode("<^[><^c><x1B><x00><^?>"), std::string("\x1b\x03\x1b\x00\x7f", 5));
}

TEST(HarnessNotation, TerminalLineEndsAndKeyMarkers) {
  // With the last argument true, a line end in the text means CR LF and a lone LF must be spelled
  // <LF>. visible() reverses this: "a\r\nb\nc\r" gives a plain line end, then <LF>, then <CR>.
  EXPECT_EQ(scenario::decode("a\nb<LF>c", false, true), "a\r\nb\nc");
  EXPECT_EQ(scenario::visible("a\r\nb\nc\r", true), "a\nb<LF>c<CR>");
  EXPECT_EQ(scenario::decode("V<PAUSE><^S><PAUSE 250><WAIT Press a key>X", true),
            "V" + scenario::pause() + "\x13" + scenario::pause(250) + scenario::waitFor("Press a key") +
                "X");
  // Outside keys the markers are plain text.
  EXPECT_EQ(scenario::decode("<PAUSE>"), "<PAUSE>");
}

}  // namespace
