// SPDX-License-Identifier: MIT
// flictool check over trees and workers: directories it cannot read, paths
// with no animation, descriptor limits that leave fewer workers or none,
// workers that crash or hang (flictool_hooked), and workers ending with the
// parent.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "flicwriter.h"
#include "run_process.h"

namespace {

namespace fs = std::filesystem;
using flicw::Bytes;

// How the program is started: as another user, with fewer descriptors,
// with variables added to the environment.
struct Launch {
  std::optional<std::pair<uid_t, gid_t>> user;
  std::optional<rlim_t> files;
  std::vector<std::string> env;
};

// Runs argv as Launch says, with both outputs captured.
ProcessResult Launched(const std::vector<std::string> &argv, const Launch &how = {}) {
  char outName[] = "/tmp/kavrel-workers-XXXXXX", errName[] = "/tmp/kavrel-workers-XXXXXX";
  int out = ::mkstemp(outName), err = ::mkstemp(errName);
  ::unlink(outName);
  ::unlink(errName);
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(out);
    ::close(err);
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    if (in > 0) ::close(in);
    ::close_range(3, ~0u, 0);  // whatever the test runner left open would count against the limit
    for (const std::string &e : how.env) ::putenv(const_cast<char *>(e.c_str()));
    if (how.user && (::setgroups(0, nullptr) != 0 || ::setgid(how.user->second) != 0 ||
                     ::setuid(how.user->first) != 0))
      ::_exit(126);
    if (how.files) {
      struct rlimit rl = {*how.files, *how.files};
      if (::setrlimit(RLIMIT_NOFILE, &rl) != 0) ::_exit(126);
    }
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ProcessResult r;
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  auto text = [](int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    for (off_t at = 0; (n = ::pread(fd, buf, sizeof buf, at)) > 0; at += n) s.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return s;
  };
  r.out = text(out);
  r.err = text(err);
  return r;
}

Bytes SoundFli() {
  flicw::Picture p(12, 5, 2);
  p.at(3, 2) = 7;
  return flicw::Encode(flicw::kFli, {p, p}, {flicw::Palette{}, flicw::Palette{}}).Build();
}

struct Tree {
  std::string path = testing::TempDir() + "kavrel-workers-" + std::to_string(getpid());
  Tree() {
    fs::create_directories(path);
    ::chmod(path.c_str(), 0755);
  }
  ~Tree() {
    std::error_code ec;
    for (const auto &e : fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, ec))
      if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    for (const char *d : {"/t2/locked", "/t2/deep/shut"}) fs::permissions(path + d, fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
  }
  std::string Put(const std::string &leaf, const Bytes &b) {
    const std::string name = path + "/" + leaf;
    fs::create_directories(fs::path(name).parent_path());
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char *>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
    return name;
  }
};

// Who the unreadable-directory test runs as: as root, permissions do not
// hold, so the program runs as nobody; else as the user running the test.
std::optional<std::pair<uid_t, gid_t>> Unprivileged(std::string *skip) {
  if (::geteuid() != 0) return std::nullopt;
  const struct passwd *pw = ::getpwnam("nobody");
  if (pw == nullptr) {
    *skip = "skipped: running as root and there is no user 'nobody' to drop to";
    return std::nullopt;
  }
  return std::pair<uid_t, gid_t>(pw->pw_uid, pw->pw_gid);
}

TEST(FlictoolCheckTree, UnreadableDirectoriesAreResults) {
  std::string skip;
  const auto user = Unprivileged(&skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  Tree t;
  const Bytes sound = SoundFli(), damaged(sound.begin(), sound.end() - 5);
  t.Put("t2/good.flc", sound);
  t.Put("t2/locked/bad.fli", damaged);
  t.Put("t2/deep/ok.fli", sound);
  t.Put("t2/deep/shut/bad.fli", damaged);
  for (const char *d : {"t2", "t2/deep"}) ::chmod((t.path + "/" + d).c_str(), 0755);
  for (const char *d : {"t2/locked", "t2/deep/shut"}) ASSERT_EQ(::chmod((t.path + "/" + d).c_str(), 0), 0);
  const std::string t2 = t.path + "/t2";
  Launch as{user, {}, {}};
  // The build folder may lie where nobody cannot reach (/root): the program
  // runs from a copy beside the tree.
  const std::string tool = t.path + "/flictool";
  fs::copy_file(FLICTOOL, tool);
  fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  ProcessResult r = Launched({tool, "check", "-j", "2", t2}, as);
  if (r.exit_code == 127) GTEST_SKIP() << "skipped: " << tool << " cannot be run as the unprivileged user";
  EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
  EXPECT_EQ(r.out, t2 + "/deep/ok.fli: ok\n" + t2 + "/deep/shut: cannot be read: Permission denied\n" + t2 +
                       "/good.flc: ok\n" + t2 + "/locked: cannot be read: Permission denied\n");
  r = Launched({tool, "check", t2 + "/locked"}, as);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, t2 + "/locked: cannot be read: Permission denied\n");
  r = Launched({tool, "check", "--json", t2 + "/locked"}, as);
  EXPECT_NE(r.out.find("\"kind\":\"unreadable\""), std::string::npos) << r.out;
}

TEST(FlictoolCheckTree, NoAnimationUnderAPathIsAFailure) {
  Tree t;
  t.Put("empty/notes.txt", {1, 2, 3});
  fs::create_directories(t.path + "/empty/sub");
  const std::string good = t.Put("good.fli", SoundFli());
  ProcessResult r = Launched({FLICTOOL, "check", t.path + "/empty", good});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, good + ": ok\n");
  EXPECT_EQ(r.err, "flictool: no FLI or FLC files under " + t.path + "/empty\n");
}

// With few descriptors only some workers start; every file is still
// checked. With none to spare, no worker starts and each file says so.
TEST(FlictoolCheckWorkers, DescriptorLimits) {
  Tree t;
  std::vector<std::string> args = {FLICTOOL, "check", "-j", "64"};
  std::string expect;
  for (int i = 0; i < 40; ++i) {
    args.push_back(t.Put(std::to_string(100 + i) + ".fli", SoundFli()));
    expect += args.back() + ": ok\n";
  }
  ProcessResult r = Launched(args, {std::nullopt, 12, {}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, expect);
  r = Launched({FLICTOOL, "check", args[4], args[5]}, {std::nullopt, 4, {}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, args[4] + ": cannot start a check: Too many open files\n" + args[5] +
                       ": cannot start a check: Too many open files\n");
}

// A worker that crashes or hangs has its file reported and another takes
// its place; the output keeps the order of the arguments.
TEST(FlictoolCheckWorkers, CrashedAndHungWorkersAreReplaced) {
  Tree t;
  const Bytes sound = SoundFli();
  std::vector<std::string> files;
  for (int i = 0; i < 12; ++i) {
    const char *leaf = i == 2 ? "crash-worker.fli" : i == 7 ? "hang-worker.fli" : "ok.fli";
    files.push_back(t.Put(std::to_string(10 + i) + leaf, sound));
  }
  std::string expect;
  for (const std::string &f : files)
    expect += f + (f.ends_with("crash-worker.fli") ? ": the check ended on signal 6\n"
                   : f.ends_with("hang-worker.fli") ? ": the check did not finish in 1 s\n"
                                                     : ": ok\n");
  for (const char *jobs : {"1", "3"}) {
    std::vector<std::string> args = {FLICTOOL_HOOKED, "check", "-j", jobs};
    args.insert(args.end(), files.begin(), files.end());
    auto t0 = std::chrono::steady_clock::now();
    ProcessResult r = Launched(args, {std::nullopt, std::nullopt, {"KAVREL_CHECK_LIMIT_S=1"}});
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(r.exit_code, 1) << jobs;
    EXPECT_EQ(r.out, expect) << "-j " << jobs;
    EXPECT_LT(s, 10) << "-j " << jobs;
  }
  // The normal program has no such hook.
  ProcessResult r = Launched({FLICTOOL, "check", files[2], files[7]});
  EXPECT_EQ(r.out, files[2] + ": ok\n" + files[7] + ": ok\n");
}

std::vector<pid_t> Children(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> v;
  for (pid_t c; in >> c;) v.push_back(c);
  return v;
}

bool Alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  const size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] != 'Z';
}

// Killing the parent ends its workers, even those stuck in a file. (A
// worker with no file left ends at once, so both are stuck here.)
TEST(FlictoolCheckWorkers, WorkersEndWithTheParent) {
  Tree t;
  const std::string hang = t.Put("1hang-worker.fli", SoundFli()), hang2 = t.Put("2hang-worker.fli", SoundFli());
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execl(FLICTOOL_HOOKED, FLICTOOL_HOOKED, "check", "-j", "2", hang.c_str(), hang2.c_str(), nullptr);
    ::_exit(127);
  }
  std::vector<pid_t> workers;
  for (int i = 0; i < 200 && workers.size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    workers = Children(pid);
  }
  ASSERT_EQ(workers.size(), 2u) << "the workers did not start";
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  bool gone = false;
  for (int i = 0; i < 300 && !gone; ++i) {
    gone = !Alive(workers[0]) && !Alive(workers[1]);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "workers " << workers[0] << " and " << workers[1] << " outlived the parent";
  for (pid_t w : workers)
    if (Alive(w)) ::kill(w, SIGKILL);
}

}  // namespace
