// What the reliability tests check after a run that failed or was cut short:
// every entry of the tree is either as it was before the run, or exactly as
// a run that was allowed to finish leaves it, and nothing else is there. A
// half-written file, a source that changed or a stray file breaks that.
//
//     scenario::Tree finished; setUp(finished);
//     scenario::run(finished, {.keys = keys});            // the whole command
//     scenario::Tree cut; setUp(cut);
//     const std::string before = cut.listing();
//     scenario::run(cut, interrupted);                   // the command cut short
//     Outcome o = compareOutcome(before, finished.listing(), cut.listing());
//     EXPECT_EQ(o.strays, "");
//
// The listings are Tree::listing() texts: one line per entry, the path from
// column 56, so two trees built alike compare line for line.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "support/scenario.h"

namespace reltest {

struct Outcome {
  std::string strays;   // lines that are neither the entry before nor finished, one per line
  int done = 0;         // entries that took their finished state (changed, new or deleted)
  int pending = 0;      // entries the finished run changed that are still as before
};

// Compares the tree after an interrupted run with the tree before it and
// with the tree a finished run left.
Outcome compareOutcome(const std::string& before, const std::string& finished, const std::string& after);

// The listing without the lines of the paths given (a link's line names
// its path before " -> ").
std::string withoutEntries(const std::string& listing, const std::vector<std::string>& paths);

// The bytes of a file squeezed by the program itself (Q then S into the
// logged directory), stored name and date trailer included. Cached per
// name and content.
std::string squeezedByProgram(const std::string& name, const std::string& content);

// The squeezed data of an SQ file as an archive member of the squeezed
// method holds it: without the file header (magic, checksum, name) and
// without the date trailer.
std::string squeezedMemberData(const std::string& sqFile);

// Text that squeezes well: numbered lines of a few words.
std::string sampleText(std::size_t bytes);

// Sends sig to the program whose number pidFile holds once it has the new
// file of output open with its first bytes in it (the new file is written
// beside the output, without a name or under a hidden one, so the output's
// own name shows nothing until it is complete). Gives up after 20 s or
// when finished is set; answers whether it signalled.
bool signalWhenWriting(const std::string& pidFile, const std::string& output, int sig,
                       const std::atomic<bool>& finished);

}  // namespace reltest
