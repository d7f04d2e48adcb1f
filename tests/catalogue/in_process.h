// In-process tests of the catalogue and the shell: drive C: over a
// temporary tree, the record store open, and the console output captured.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/record_store.h"
#include "commands/session.h"
#include "support/scenario.h"
#include "platform/dos.h"

namespace spine {

// Sends standard output to a file until finish() answers what was written.
class StdoutCapture {
 public:
  StdoutCapture() {
    std::fflush(stdout);
    char name[] = "/tmp/vordel-stdout-XXXXXX";
    fd_ = ::mkstemp(name);
    ::unlink(name);
    saved_ = ::dup(1);
    ::dup2(fd_, 1);
  }
  ~StdoutCapture() { finish(); }
  std::string finish() {
    if (saved_ < 0) return text_;
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    saved_ = -1;
    ::lseek(fd_, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) text_.append(buffer, static_cast<std::size_t>(got));
    ::close(fd_);
    return text_;
  }

 private:
  int fd_ = -1;
  int saved_ = -1;
  std::string text_;
};

// Drive C: over tree, the store open (conventional unless ems is set) and
// the catalogue logged by log().
class CatalogueTest : public ::testing::Test {
 protected:
  scenario::Tree tree;
  // The session of the test, and the catalogue and store it holds.
  Session session;
  Catalogue& catalogue = session.catalogue;
  RecordStore& store = session.store;

  void open(bool ems = false) {
    if (ems) ::setenv("VORDEL_EMS", "1", 1);
    else ::unsetenv("VORDEL_EMS");
    dos::configureDrives(tree.drives());
    catalogue.loggedDrive = 2;
    catalogue.logSpec = "C:*.*";
    catalogue.currentDir = "C:\\";
    store.openStore(true, false);
    opened_ = true;
  }
  // Logs a drive, directory or mask; answers what the log printed.
  std::string log(const std::string& what) {
    StdoutCapture capture;
    logDirectory(catalogue, store, what);
    return capture.finish();
  }
  void TearDown() override {
    if (opened_) store.closeStore(true);
    ::unsetenv("VORDEL_EMS");
  }

 private:
  bool opened_ = false;
};

}  // namespace spine
