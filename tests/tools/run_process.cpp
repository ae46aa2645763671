// SPDX-License-Identifier: MIT
#include "run_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts a program with posix_spawn, waits for it and hands back its exit status and output.
// RunProcess sends the streams to unlinked temporary files, so the child can write any amount
// without blocking while the parent only polls for its end, and reads them back after the wait.
// RunWithStderrOnTerminal has to read while the child runs, because a terminal's buffer is small,
// and waits for it afterwards.
extern char **environ;

namespace {

// An unlinked temporary file that collects one output stream.
struct Capture {
  int fd = -1;
  Capture() {
    char name[] = "/tmp/kavrel-capture-XXXXXX";
    fd = ::mkstemp(name);
    // The open descriptor keeps the data alive without a name; the space is freed once the last
    // descriptor is closed.
    if (fd >= 0) ::unlink(name);
  }
  ~Capture() {
    if (fd >= 0) ::close(fd);
  }
  std::string Text() const {
    std::string s;
    char buf[4096];
    ssize_t n;
    off_t at = 0;
    // The child's duplicated descriptor shares this file's offset and leaves it after its last
    // write, so the read gives its own offset from 0.
    while ((n = ::pread(fd, buf, sizeof buf, at)) > 0) {
      s.append(buf, static_cast<size_t>(n));
      at += n;
    }
    return s;
  }
};

}  // namespace

ProcessResult RunProcess(const std::vector<std::string> &argv, const RunOptions &options) {
  ProcessResult r;
  Capture out, err;
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (options.stdout_path != nullptr) {
    // Without O_CREAT the file must already exist, or the spawn fails; without O_TRUNC, old bytes
    // past the new output stay.
    posix_spawn_file_actions_addopen(&fa, 1, options.stdout_path, O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&fa, out.fd, 1);
  }
  posix_spawn_file_actions_adddup2(&fa, err.fd, 2);
  pid_t pid;
  int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) {
    r.err = "cannot start " + argv[0];
    return r;
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(options.timeout_seconds);
  for (;;) {
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid || (got < 0 && errno != EINTR)) break;
    if (std::chrono::steady_clock::now() > deadline) {
      r.timed_out = true;
      ::kill(pid, SIGKILL);
      // SIGKILL cannot be caught, so this blocking wait ends soon; it reaps the child and fills
      // status for the decoding below.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    ::usleep(2000);
  }
  if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.out = out.Text();
  r.err = err.Text();
  return r;
}

ProcessResult RunWithStderrOnTerminal(const std::vector<std::string> &argv) {
  ProcessResult r;
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return r;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, slave, 2);
  std::vector<std::string> args = argv;
  std::vector<char *> cargv;
  for (std::string &a : args) cargv.push_back(a.data());
  cargv.push_back(nullptr);
  pid_t pid;
  const int spawned = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(slave);
  if (spawned == 0) {
    char buf[4096];
    // With the parent's slave closed, read stops returning data once the child's side is closed
    // too; on Linux it then fails with EIO, which ends the loop like end of file.
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) r.err.append(buf, static_cast<size_t>(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  }
  ::close(master);
  return r;
}

