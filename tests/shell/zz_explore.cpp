/*
 * Runs the shell once over a small made-up tree, with keys and an argument taken from the
 * environment, and prints the visible output, status and errors for a person to read; it asserts
 * nothing about them.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <iostream>
#include "harness/scenario.h"
TEST(ZZExplore, Show) {
  scenario::Tree tree;
  tree.file("readme", "0123456789", "", scenario::DosStamp{1987, 8, 24, 13, 45, 10});
  tree.file("a.txt", "x", "", scenario::DosStamp{1990, 1, 1, 0, 30, 0});
  tree.file("big.dat", std::string(3000, 'b'), "-A", scenario::DosStamp{1999, 12, 31, 23, 59, 58});
  // 2049 bytes is one more than 2048, so the size lies just past a power of two.
  tree.file("ro.com", std::string(2049, 'r'), "R", scenario::DosStamp{2024, 2, 29, 12, 5, 0});
  tree.file("sys.bin", "s", "HS", scenario::DosStamp{2000, 6, 1, 9, 7, 0});
  tree.file("Long Host Name.text", "", "", scenario::DosStamp{2001, 3, 4, 5, 6, 0});
  tree.file(".profile", "p", "", scenario::DosStamp{2001, 3, 4, 5, 6, 0});
  tree.dir("sub", "", scenario::DosStamp{1995, 5, 5, 17, 0, 0});
  scenario::Run run;
  // Only an unset KEYS gives "X"; a KEYS set to nothing is still decoded.
  run.keys = getenv("KEYS") ? scenario::decode(getenv("KEYS"), true) : "X";
  // ARG becomes a single argument, spaces included.
  if (getenv("ARG")) run.args = {getenv("ARG")};
  scenario::Result r = scenario::run(tree, run);
  std::cout << scenario::visible(r.output) << "\n[status " << r.status << "]\n" << r.errors << std::endl;
}
