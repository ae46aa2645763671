// SPDX-License-Identifier: MIT
// The output API in-process, with unnamed files and with the named
// temporary files used where the filesystem has no unnamed ones.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "output/output.h"
#include "read_file.h"
#include "run_process.h"

namespace {

namespace fs = std::filesystem;

// Calls OutputOpen, OutputCommit and OutputDiscard directly on files in a scratch folder, then
// compares the folder's listing and contents with what should remain. The Modes fixture sets the
// global gOutputUnnamed from its parameter, so each TEST_P body runs once for each way of making
// the temporary file. The last test forks, because the end of a process has to be watched from
// outside it, and two pipes keep parent and child in step.
struct Folder {
  fs::path path;
  Folder() {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterised test is named like "DiscardLeavesTheOldFile/named"; its slash would
    // otherwise split the folder name into two path levels.
    std::replace(name.begin(), name.end(), '/', '-');
    path = fs::path(testing::TempDir()) / ("kavrel-named-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() { fs::remove_all(path); }
  std::string operator/(const std::string &leaf) const { return (path / leaf).string(); }
  std::vector<std::string> List() const {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(path)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

void Write(const std::string &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

bool Commit(OutputFile &o, const std::string &text) {
  return OutputCommit(o, reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

class Modes : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { gOutputUnnamed = GetParam(); }
  // The flag is global to the process, so it goes back to true for tests that run later without
  // this fixture.
  void TearDown() override { gOutputUnnamed = true; }
};

TEST_P(Modes, ReplacingKeepsTheModeAndNothingElseIsLeft) {
  Folder f;
  Write(f / "out", "old");
  ::chmod((f / "out").c_str(), 0640);
  OutputFile o;
  ASSERT_TRUE(OutputOpen(o, (f / "out").c_str(), nullptr));
  EXPECT_EQ(ReadFile(f / "out"), "old") << "the old file stays until the new one is complete";
  ASSERT_TRUE(Commit(o, "new"));
  EXPECT_EQ(ReadFile(f / "out"), "new");
  struct stat st;
  ASSERT_EQ(::stat((f / "out").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(f.List(), std::vector<std::string>{"out"});
}

// Names at the limit, and a leftover under the name older versions used for
// this process, must not keep the output from being written.
TEST_P(Modes, LongNamesAndLeftoversDoNotStopIt) {
  Folder f;
  const std::string leftover = "out.gif.part-" + std::to_string(getpid());
  Write(f / leftover, "leftover");
  for (const std::string &leaf : {std::string("out.gif"), std::string(255, 'n')}) {
    SCOPED_TRACE(leaf.size());
    OutputFile o;
    ASSERT_TRUE(OutputOpen(o, (f / leaf).c_str(), nullptr));
    ASSERT_TRUE(Commit(o, "data"));
    EXPECT_EQ(ReadFile(f / leaf), "data");
  }
  EXPECT_EQ(ReadFile(f / leftover), "leftover");
  EXPECT_EQ(f.List().size(), 3u);
}

TEST_P(Modes, DiscardLeavesTheOldFile) {
  Folder f;
  Write(f / "out", "old");
  OutputFile o;
  ASSERT_TRUE(OutputOpen(o, (f / "out").c_str(), nullptr));
  OutputDiscard(o);
  EXPECT_EQ(ReadFile(f / "out"), "old");
  EXPECT_EQ(f.List(), std::vector<std::string>{"out"});
}

INSTANTIATE_TEST_SUITE_P(Output, Modes, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool> &i) { return i.param ? "unnamed" : "named"; });

// A child holds a named temporary file while the parent looks; then it ends
// by a signal or by exit(1), and the file must be gone.
TEST(NamedTemporary, IsRemovedWhenTheProcessIsStoppedOrExits) {
  for (int end : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXCPU, SIGXFSZ, SIGALRM, 0}) {
    SCOPED_TRACE(end ? strsignal(end) : "exit(1)");
    Folder f;
    Write(f / "out", "old");
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const rlimit no_core = {0, 0};  // SIGQUIT, SIGXCPU and SIGXFSZ would dump one
      ::setrlimit(RLIMIT_CORE, &no_core);
      if (end != 0) std::signal(end, SIG_DFL);  // as a program is started, whatever the test's runner ignores
      gOutputUnnamed = false;
      OutputFile o;
      char c = OutputOpen(o, (f / "out").c_str(), nullptr) ? 'y' : 'n';
      if (::write(ready[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(3);
      if (end != 0) ::raise(end);
      std::exit(1);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_EQ(f.List().size(), 2u) << "the child holds a named file";
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
    if (end != 0) EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == end) << status;
    else EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(f.List(), std::vector<std::string>{"out"});
    EXPECT_EQ(ReadFile(f / "out"), "old");
  }
}

}  // namespace
