// SPDX-License-Identifier: MIT
// Runs a program and collects its exit status and both output streams.
#pragma once
#include <string>
#include <vector>

struct ProcessResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  int signal = 0;      // the signal that ended it, if one did
  bool timed_out = false;  // killed after the time limit
  std::string out;
  std::string err;
};

struct RunOptions {
  const char *stdout_path = nullptr;  // standard output goes to this file instead
  double timeout_seconds = 120;       // then the program is killed
};

ProcessResult RunProcess(const std::vector<std::string> &argv, const RunOptions &options = {});

// Runs argv with standard error on a pseudo-terminal (so that the program
// sees a terminal there) and standard output to /dev/null; the result's err
// is what the terminal received, out stays empty. No time limit.
ProcessResult RunWithStderrOnTerminal(const std::vector<std::string> &argv);
