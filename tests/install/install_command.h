// SPDX-License-Identifier: MIT
// What the install tests share: the build's kavrel component installed,
// stripped, into a prefix of their own, once for a suite (KAVREL_CMAKE and
// KAVREL_BUILD_DIR come from the test target).
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/read_file.h"

inline std::string InstallCommand(const std::filesystem::path &prefix) {
  return std::string("'" KAVREL_CMAKE "' --install '" KAVREL_BUILD_DIR "' --component kavrel --strip --prefix '") +
         prefix.string() + "'";
}

// A suite with an install of its own into prefix_, below root_: a fresh
// folder under /tmp, removed when the suite ends. While that install
// failed, each test fails with its output.
class InstallSuite : public testing::Test {
 protected:
  // Makes root_ ("/tmp/NAME.XXXXXX") and installs into prefix_.
  static void InstallFresh(const std::string &name) {
    std::string tmpl = "/tmp/" + name + ".XXXXXX";
    root_ = std::filesystem::canonical(mkdtemp(tmpl.data()));
    prefix_ = root_ / "prefix";
    installed_ = Install(prefix_);
  }
  // Installs into prefix: false when that failed, the output in Log().
  static bool Install(const std::filesystem::path &prefix) {
    std::string command = InstallCommand(prefix) + " >'" + (root_ / "install.log").string() + "' 2>&1";
    return std::system(command.c_str()) == 0;
  }
  static std::string Log() { return ReadFile(root_ / "install.log"); }
  static void TearDownTestSuite() { std::filesystem::remove_all(root_); }
  void SetUp() override { ASSERT_TRUE(installed_) << Log(); }

  static inline std::filesystem::path root_, prefix_;
  static inline bool installed_ = false;
};
