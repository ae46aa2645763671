// SPDX-License-Identifier: MIT
// The program built without Qt runs on the headless backend, where nobody
// sees its message boxes: each goes to standard error as
// "kavrel: CAPTION: TEXT".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "fixture.h"
#include "host/testing.h"
#include "probe.h"
#include "read_file.h"

using fixture::InChild;

namespace {

// The headless backend that the program's main() gets, running WinMain as
// main() does; what reached standard error meanwhile.
TEST(Report, TheHeadlessProgramWritesEachMessageBoxToStandardError) {
  std::string file = fixture::Counting(16, 8, 3, 4);
  std::string missing = file + ".missing";
  const struct {
    std::string name;
    long failAfter;  // DosRead calls before reads fail (-1: none): 3 is the open and the first frame
    std::string report;
  } cases[] = {
      {missing, -1, "kavrel: Error: Can't open file '" + missing + "'\n"},
      {file, 3, "kavrel: Error: Can't read frame\n"},
      {file, -1, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.report);
    std::string log = fixture::WriteTemp("stderr.txt", {});
    EXPECT_EQ(0, InChild([&] {
      unsetenv("KAVREL_DEBUG");
      setenv("KAVREL_HEADLESS_TICKS", "5", 1);
      if (c.failAfter >= 0) host::FailDosReads(c.failAfter, EIO);
      std::string self = probe::Self();
      char *argv[] = {self.data(), const_cast<char *>(c.name.c_str()), nullptr};
      std::fflush(stderr);
      int saved = dup(2), fd = open(log.c_str(), O_WRONLY | O_TRUNC);
      dup2(fd, 2);
      int code = host::RunProgram(2, argv, &resources, WinMain, host::headless::MakeBackend("kavrel"));
      std::fflush(stderr);
      dup2(saved, 2);
      close(fd);
      close(saved);
      EXPECT_EQ(code, 0);
      EXPECT_EQ(ReadFile(log), c.report);
    }));
  }
}

// The real program, where the build has no Qt (the sanitizer build): its
// report carries the program's name.
TEST(Report, TheRealHeadlessProgramReportsAFileItCannotOpen) {
  if (!KAVREL_HEADLESS_PROGRAM) GTEST_SKIP() << "this build's kavrel shows its message boxes in a window";
  std::string missing = fixture::WriteTemp("x", {}) + ".missing.fli";
  std::string log = missing + ".stderr";
  std::string command = std::string("env -u KAVREL_DEBUG '") + KAVREL_EXE + "' '" + missing + "' 2>'" + log + "'";
  int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(log), "kavrel: Error: Can't open file '" + missing + "'\n");
}

}  // namespace
