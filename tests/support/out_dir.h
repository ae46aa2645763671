// SPDX-License-Identifier: MIT
// A fresh folder for one test's output, named after the test and removed
// afterwards.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>

struct OutDir {
  std::filesystem::path path;

  // Must be constructed while a test is running, since current_test_info() is null otherwise. The
  // process id keeps test processes running at the same time apart.
  OutDir() {
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = "kavrel-" + std::string(test->test_suite_name()) + "-" + std::to_string(getpid()) + "-" +
                       test->name();
    // A slash left in would nest folders, and the destructor would remove only the innermost.
    std::replace(leaf.begin(), leaf.end(), '/', '-');  // parameterised tests' names
    path = std::filesystem::path(testing::TempDir()) / leaf;
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
  }
  ~OutDir() { std::filesystem::remove_all(path); }
  // A copy would delete the same folder a second time.
  OutDir(const OutDir &) = delete;
  OutDir &operator=(const OutDir &) = delete;

  std::string operator/(const std::string &leaf) const { return (path / leaf).string(); }
  // Counts direct children only, a subfolder as one.
  size_t Entries() const {
    return static_cast<size_t>(
        std::distance(std::filesystem::directory_iterator(path), std::filesystem::directory_iterator()));
  }
};
