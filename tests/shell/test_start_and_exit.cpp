// Start-up and the orderly exit in process: the environment flags, the
// start drive and directory given back by shutDown whatever was logged
// since, and the free space asked of either system.
#include <gtest/gtest.h>

#include <cstdlib>

#include "catalogue/in_process.h"
#include "catalogue/paths.h"
#include "console/options.h"
#include "shell/startup.h"

namespace {

class ShellStartAndExit : public spine::CatalogueTest {
 protected:
  void SetUp() override {
    tree.file("a.txt", "x");
    tree.dir("sub");
    tree.addDrive('D');
    tree.dir("D:deep");
    dos::configureDrives(tree.drives());
    dos::changeDirectory("C:\\SUB");
  }
  void TearDown() override {
    ::unsetenv("OS");
    ::unsetenv("COMSPEC");
    store.closeStore(true);
    CatalogueTest::TearDown();
  }
  void start() {
    spine::StdoutCapture quiet;
    startUp(session, "");
  }
};

TEST_F(ShellStartAndExit, EnvironmentFlags) {
  struct OsCase {
    const char* os;
    bool concurrent;
    int kind;
  };
  const OsCase cases[] = {
      {nullptr, false, 0}, {"CPCDOS 4.1", true, 1}, {"CPCDOS", false, 1}, {"CPCDOS 4.10", false, 1}, {"Linux", false, 0},
  };
  for (const OsCase& c : cases) {
    if (c.os) ::setenv("OS", c.os, 1);
    else ::unsetenv("OS");
    start();
    EXPECT_EQ(session.options.concurrentDos, c.concurrent) << (c.os ? c.os : "unset");
    EXPECT_EQ(session.options.terminalKind, c.kind) << (c.os ? c.os : "unset");
    EXPECT_EQ(session.console.terminalKind(), c.kind) << (c.os ? c.os : "unset");
    store.closeStore(true);
  }
  EXPECT_EQ(session.options.shellPath, "command");
  ::setenv("COMSPEC", "/bin/sh", 1);
  start();
  EXPECT_EQ(session.options.shellPath, "/bin/sh");
}

TEST_F(ShellStartAndExit, StartStateAndShutDownGoesBack) {
  start();
  EXPECT_EQ(session.startDrive, 2);
  EXPECT_EQ(session.startDir, "\\SUB");
  EXPECT_EQ(catalogue.currentDir, "C:\\SUB");
  EXPECT_EQ(catalogue.logSpec, "C:*.*");
  EXPECT_EQ(catalogue.entryCount, 2);  // "." and ".."
  EXPECT_EQ(catalogue.zoomState, ZoomState::Off);
  logDirectory(catalogue, store, "D:\\DEEP");
  logDirectory(catalogue, store, "C:\\");
  EXPECT_EQ(dos::currentDrive(), 2);
  logDirectory(catalogue, store, "D:");
  EXPECT_EQ(dos::currentDrive(), 3);
  shutDown(session);
  EXPECT_EQ(dos::currentDrive(), 2);
  EXPECT_EQ(dos::currentDirectory(0).value_or("?"), "SUB");
  EXPECT_EQ(dos::currentDirectory(4).value_or("?"), "DEEP");   // other drives keep what the run did
}

TEST_F(ShellStartAndExit, FreeSpaceFromEitherSystem) {
  start();
  const std::int64_t dosFree = driveFreeK(2, false);
  const std::int64_t cpcFree = driveFreeK(2, true);
  EXPECT_GT(dosFree, 0);
  // Both come from the same disk (other tests may write meanwhile); the
  // other system counts free 128-byte records in three bytes.
  const double cpcLimit = 0xFFFFFF * 128.0 / 1024;
  const double expected = dosFree < cpcLimit ? static_cast<double>(dosFree) : cpcLimit;
  EXPECT_NEAR(static_cast<double>(cpcFree), expected, 1024.0 + expected / 100.0);
  EXPECT_EQ(driveFreeK(16, false), 0);   // Q: is not mapped
}

}  // namespace
