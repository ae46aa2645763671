// Runs a program and collects its exit status and both output streams.
#pragma once
#include <string>
#include <vector>

struct ProcessResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  int signal = 0;      // the signal that ended it, if one did
  std::string out;
  std::string err;
};

ProcessResult RunProcess(const std::vector<std::string> &argv);

std::string ReadFileText(const std::string &path);
