/*
 * Runs the program once on a pseudo-terminal with keys taken from the environment, then prints the
 * escaped output, the outcome and the modelled screen for a person to read; it asserts nothing, so
 * a timeout or a non-zero status shows only in the printed text.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <iostream>
#include "harness/scenario.h"
#include "terminal/screen.h"

TEST(TermExplore, Start) {
  scenario::Tree tree;
  tree.file("A.TXT", "hello\r\n", "R", scenario::DosStamp{1987, 8, 24, 13, 45, 10});
  tree.file("B.DAT", std::string(3000, 'b'));
  { std::string t; for (int i = 1; i <= 100; ++i) t += "line " + std::to_string(i) + "\r\n"; tree.file("C.TXT", t); }
  scenario::Run run;
  run.pty = true;
  run.keys = std::string(getenv("KEYS") ? getenv("KEYS") : "?X");
  run.timeoutMs = 5000;
  // DEC replaces KEYS when both are set; even an empty DEC does, since getenv returns null only
  // for an unset variable.
  if (getenv("DEC")) run.keys = scenario::decode(getenv("DEC"), true, false);
  for (auto& kv : std::vector<std::pair<std::string,std::string>>{}) run.env.push_back(kv);
  if (getenv("MEM")) run.env.push_back({"VORDEL_MEMORY", getenv("MEM")});
  scenario::Result r = scenario::run(tree, run);
  std::cout << scenario::visible(r.output, true) << "\n---status " << r.status << " restored " << r.terminalRestored << " timedout " << r.timedOut << "\nerr:" << r.errors << "\nprinter:" << scenario::visible(r.printer) << "\n";
  terminal_test::Screen s(24, 80);
  // The whole output goes in at once, so only the final screen is shown; rows lost off the top
  // appear just as the scrolled count.
  s.feed(r.output);
  std::cout << s.text() << "---problems\n" << s.problems() << "scrolled " << s.scrolled() << "\n";
}
