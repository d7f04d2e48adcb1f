// Installing VORDEL as a Linux program: cmake --install lays out the program
// and its manual page under a prefix, and the Debian package built by CPack
// installs on this machine, runs, is found by man, and removes cleanly.
#include <fcntl.h>
#include <glob.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "install/run_command.h"

namespace {

using install_test::buildFolder;
using install_test::findProgram;
using install_test::isExecutableFile;
using install_test::Output;
using install_test::readFile;
using install_test::runCommand;
using install_test::TempFolder;

std::string sourceManualPage() { return readFile(std::string(VORDEL_SOURCE_DIR) + "/doc/vordel.1"); }

std::string builtVersion() { return runCommand({VORDEL_BINARY, "--version"}).text; }

TEST(Install, PrefixGetsTheProgramAndItsManualPage) {
  if (!findProgram("cmake")) GTEST_SKIP() << "cmake is not on PATH";
  const std::string build = buildFolder();
  if (readFile(build + "/cmake_install.cmake").empty()) GTEST_SKIP() << "no install script in " << build;

  TempFolder prefix;
  const Output install = runCommand({"cmake", "--install", build, "--prefix", prefix.path()});
  ASSERT_EQ(install.status, 0) << install.text;

  const std::string program = prefix.path() + "/bin/vordel";
  ASSERT_TRUE(isExecutableFile(program)) << install.text;
  const Output version = runCommand({program, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.text, builtVersion());

  const std::string page = prefix.path() + "/share/man/man1/vordel.1";
  EXPECT_EQ(readFile(page), sourceManualPage()) << page;
  // man finds the page through the prefix's own manual tree.
  if (findProgram("man")) {
    const Output where = runCommand({"man", "-M", prefix.path() + "/share/man", "-w", "vordel"});
    EXPECT_EQ(where.status, 0) << where.text;
    EXPECT_EQ(where.text, page + "\n");
  }
}

// dpkg takes one caller at a time (its own lock), and test runs of other
// build folders may reach this test at the same moment: an exclusive lock
// of our own keeps them in turn, and a busy dpkg is waited for.
class MachineLock {
 public:
  MachineLock() : fd_(::open("/tmp/vordel-package-test.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~MachineLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;

 private:
  int fd_;
};

Output dpkg(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"dpkg"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  Output out;
  for (int attempt = 0; attempt < 60; ++attempt) {
    out = runCommand(words);
    if (out.text.find("lock") == std::string::npos || out.status == 0) break;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return out;
}

// The one .deb that cpack wrote into folder, or "" when there is not
// exactly one.
std::string onlyPackageIn(const std::string& folder) {
  const std::string pattern = folder + "/vordel_*.deb";
  glob_t found{};
  std::string deb;
  if (::glob(pattern.c_str(), 0, nullptr, &found) == 0 && found.gl_pathc == 1) deb = found.gl_pathv[0];
  ::globfree(&found);
  return deb;
}

bool packageInstalled() {
  const Output status = runCommand({"dpkg-query", "-W", "-f=${Status}", "vordel"});
  return status.status == 0 && status.text.find("install ok installed") != std::string::npos;
}

// Removes the package at the end of the test, whatever failed before.
struct RemoveAtEnd {
  bool armed = false;
  ~RemoveAtEnd() {
    if (armed) dpkg({"--remove", "vordel"});
  }
};

TEST(Package, DebianPackageInstallsRunsAndRemoves) {
  if (::geteuid() != 0) GTEST_SKIP() << "installing a package needs root";
  for (const char* tool : {"dpkg", "dpkg-query", "cpack", "man"})
    if (!findProgram(tool)) GTEST_SKIP() << tool << " is not installed";
  const std::string build = buildFolder();
  if (readFile(build + "/CPackConfig.cmake").empty()) GTEST_SKIP() << "no CPack configuration in " << build;

  MachineLock lock;
  if (packageInstalled())
    GTEST_SKIP() << "a vordel package is installed on this machine already; left alone (dpkg --remove vordel)";

  TempFolder out;
  const Output pack = runCommand({"cpack", "--config", build + "/CPackConfig.cmake", "-G", "DEB", "-B", out.path()});
  ASSERT_EQ(pack.status, 0) << pack.text;
  const std::string deb = onlyPackageIn(out.path());
  ASSERT_FALSE(deb.empty()) << pack.text;

  const Output fields = runCommand({"dpkg-deb", "--field", deb, "Package", "Section", "Maintainer", "Depends"});
  EXPECT_NE(fields.text.find("Package: vordel\n"), std::string::npos) << fields.text;
  EXPECT_NE(fields.text.find("Section: utils\n"), std::string::npos) << fields.text;
  EXPECT_NE(fields.text.find("Maintainer: "), std::string::npos) << fields.text;
  EXPECT_NE(fields.text.find("libc6"), std::string::npos) << fields.text;
  // Deflated ZIP members are decoded by zlib's inflate.
  EXPECT_NE(fields.text.find("zlib1g"), std::string::npos) << fields.text;

  RemoveAtEnd removal;
  removal.armed = true;
  const Output install = dpkg({"--install", deb});
  ASSERT_EQ(install.status, 0) << install.text;

  // The installed program, found along the system's PATH.
  const Output version = runCommand({"env", "PATH=/usr/bin:/bin", "vordel", "--version"});
  EXPECT_EQ(version.status, 0) << version.text;
  EXPECT_EQ(version.text, builtVersion());
  EXPECT_TRUE(isExecutableFile("/usr/bin/vordel"));

  const Output where = runCommand({"env", "-u", "MANPATH", "man", "-w", "vordel"});
  EXPECT_EQ(where.status, 0) << where.text;
  const std::string pagePath = where.text.substr(0, where.text.find('\n'));
  EXPECT_EQ(pagePath.rfind("/usr/share/man/man1/vordel.1", 0), 0u) << where.text;
  EXPECT_EQ(readFile("/usr/share/man/man1/vordel.1"), sourceManualPage());

  removal.armed = false;
  const Output remove = dpkg({"--remove", "vordel"});
  EXPECT_EQ(remove.status, 0) << remove.text;
  EXPECT_FALSE(packageInstalled());
  EXPECT_FALSE(isExecutableFile("/usr/bin/vordel"));
  EXPECT_EQ(readFile("/usr/share/man/man1/vordel.1"), "");
}

}  // namespace
