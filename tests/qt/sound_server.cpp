// SPDX-License-Identifier: MIT
#include "sound_server.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace xtest {

namespace {

// Starts argv with its output to `log` and the given environment added.
pid_t Start(const std::vector<std::string> &argv, const std::string &log, const std::string &out,
            const std::string &home) {
  // The parent leaves here with the child's pid, or -1 when fork fails; the lines below run in the
  // child alone, so the test's own environment and streams stay as they are.
  pid_t pid = fork();
  if (pid != 0) return pid;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  // Appended to, since the server and the recorder share one log.
  freopen(log.c_str(), "a", stderr);
  freopen(out.c_str(), "w", stdout);
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached only when execvp fails; _exit skips the exit handlers and stdio buffers copied from
  // the test.
  _exit(127);
}

void End(pid_t pid) {
  // 0 means not started or already ended, -1 a failed fork; kill would take either for a whole set
  // of processes.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
}

}  // namespace

SoundServer::SoundServer(unsigned rate) {
  // An array, as mkdtemp writes the folder's name over the X's.
  char tmpl[] = "/tmp/kavrel-sound-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return;
  dir_ = tmpl;
  const std::string r = std::to_string(rate), log = dir_ + "/log";
  server_ = Start({"pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--use-pid-file=no",
                   "--load=module-native-protocol-unix socket=" + dir_ + "/native auth-anonymous=1",
                   "--load=module-null-sink sink_name=out format=u8 channels=1 norewinds=1 rate=" + r},
                  log, "/dev/null", dir_);
  const std::string info = "pactl -s " + address() + " info >/dev/null 2>&1";
  // Up to 100 tries 50 ms apart: 5 s, plus the time pactl itself takes.
  for (int i = 0; i < 100 && !ok_; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ok_ = std::system(info.c_str()) == 0;
  }
  if (!ok_) return;
  // The sink's own format, channel count and rate, so that one recorded byte is one sample.
  recorder_ = Start({"parec", "-s", address(), "-d", "out.monitor", "--format=u8", "--channels=1",
                     "--rate=" + r, "--raw"},
                    log, dir_ + "/recording", dir_);
  // The recording runs once the monitor has given its first samples.
  ok_ = false;
  for (int i = 0; i < 100 && !ok_; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::error_code e;
    ok_ = std::filesystem::file_size(dir_ + "/recording", e) > 0;
  }
}

std::vector<uint8_t> SoundServer::StopRecording() {
  // End waits for parec to exit, so the file no longer grows when it is read.
  End(recorder_);
  // Keeps the destructor from signalling a reaped pid, which the system may have reused.
  recorder_ = 0;
  std::ifstream in(dir_ + "/recording", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

SoundServer::~SoundServer() {
  End(recorder_);
  End(server_);
  // Last, because both processes keep files in the folder; dir_ is empty when mkdtemp failed.
  if (!dir_.empty()) std::filesystem::remove_all(dir_);
}

}  // namespace xtest
