// SPDX-License-Identifier: MIT
// The sample and benchmark files that live beside the project (../shared, or
// KAVREL_SHARED_DIR given at configure time). A fresh clone has none: a test
// that needs them skips with one line saying so, and a suite over a list of
// them has one placeholder case instead, so that it says it once.
#pragma once
#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifndef KAVREL_SHARED_DIR
#error "the test target defines KAVREL_SHARED_DIR"
#endif

namespace samples {

inline const std::string kShared = KAVREL_SHARED_DIR;

// Empty when the folder `sub` of the shared folder is there; else the reason
// to skip.
inline std::string Missing(const std::string &sub = "samples") {
  std::error_code ec;
  if (std::filesystem::is_directory(kShared + "/" + sub, ec)) return {};
  return "skipped: no " + kShared + "/" + sub +
         " (the sample files live beside the project, not in a clone of it)";
}

// The name of the one case a suite over sample files has without them.
inline const char *const kNone = "no_samples";

// `names`, or the single placeholder kNone when the samples are missing.
inline std::vector<std::string> OrNone(std::vector<std::string> names) {
  if (!Missing().empty()) return {kNone};
  return names;
}

// A test-name-safe form of a file name.
inline std::string TestName(const std::string &file) {
  std::string n = std::filesystem::path(file).filename().string();
  for (char &c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

}  // namespace samples

// In a test over samples: skips it, with the reason, when they are missing.
#define SKIP_WITHOUT_SAMPLES(sub)                                       \
  do {                                                                  \
    std::string why_ = samples::Missing(sub);                           \
    if (!why_.empty()) GTEST_SKIP() << why_;                            \
  } while (0)
