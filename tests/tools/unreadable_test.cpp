// SPDX-License-Identifier: MIT
// A file with a region that cannot be read: every command that reads it
// stops with one line saying so and status 1, in seconds. The region is
// unreadable where the disk would fail, below the page cache: in a small
// FUSE file system, whose reads of one page fail with EIO, so that a mapping
// of the file meets the error as a disk's would give it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <thread>
#include <vector>

#include "flicwriter.h"
#include "read_file.h"
#include "run_process.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using flicw::Picture;

constexpr off_t kBadPage = 16384;

// Eight frames of 64 x 64 noise, some 4 KB each: the bad page lies in frame 4 or so.
flicw::Bytes NoiseFile() {
  uint32_t seed = 7;
  std::vector<Picture> pics;
  for (int n = 0; n < 8; ++n) {
    Picture p(64, 64);
    for (auto &v : p.pixels) v = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    pics.push_back(p);
  }
  flicw::Palette pal{};
  for (int i = 0; i < 256; ++i) pal[i] = {static_cast<uint8_t>(i), 7, static_cast<uint8_t>(255 - i)};
  return flicw::Encode(flicw::kFlc, pics, std::vector<flicw::Palette>(8, pal)).Build();
}

// A folder of the test's own, removed afterwards.
struct Folder {
  fs::path path;
  Folder() {
    path = fs::path(testing::TempDir()) / ("kavrel-unreadable-" + std::to_string(getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string operator/(const std::string &leaf) const { return (path / leaf).string(); }
};

// The FUSE file system of faulty_fs mounted on `mnt`, serving `source` as
// mnt/a.fli; `why` says what kept it from mounting.
class FaultyMount {
 public:
  FaultyMount(const std::string &source, const std::string &mnt, const std::string &log) : mnt_(mnt) {
    fs::create_directories(mnt);
    std::string bad = std::to_string(kBadPage);
    std::vector<std::string> args = {FAULTY_FS, source, mnt, bad};
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (err != 0) {
      why = "faulty_fs did not start";
      pid_ = -1;
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto size = static_cast<off_t>(fs::file_size(source));
    for (;;) {
      struct stat st;
      if (::stat((mnt + "/a.fli").c_str(), &st) == 0 && st.st_size == size) return;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        why = "FUSE cannot mount here: " + ReadFile(log);
        return;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        why = "FUSE did not mount within 10 s";
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~FaultyMount() {
    if (pid_ < 0) return;
    ::umount2(mnt_.c_str(), MNT_DETACH);  // faulty_fs then ends by itself
    int status = 0;
    for (int i = 0; i < 250 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  std::string why;

 private:
  std::string mnt_;
  pid_t pid_ = -1;
};

// Every command that reads the frames used to wait in mmap for the page
// (gif, webp, sums, bench, frames: for minutes, or for good), and info
// stopped at it silently with status 0.
TEST(UnreadableRegion, EveryCommandSaysSoAndFails) {
  if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "skipped: no /dev/fuse here";
  Folder f;
  const flicw::Bytes bytes = NoiseFile();
  ASSERT_GT(bytes.size(), size_t(kBadPage) + 8192);
  std::ofstream(f / "a.fli", std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  FaultyMount mount(f / "a.fli", f / "mnt", f / "fs.log");
  if (!mount.why.empty()) GTEST_SKIP() << "skipped: " << mount.why;
  const std::string in = f / "mnt/a.fli";
  fs::create_directories(f / "frames");
  const std::vector<std::vector<std::string>> commands = {
      {"sums", in},      {"bench", in},       {"gif", in, f / "o.gif"}, {"webp", in, f / "o.webp"},
      {"frames", in, f / "frames"}, {"info", in}, {"check", in},
  };
  RunOptions quick;
  quick.timeout_seconds = 30;
  for (const auto &args : commands) {
    SCOPED_TRACE(args[0]);
    std::vector<std::string> argv = {FLICTOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = RunProcess(argv, quick);
    ASSERT_FALSE(r.timed_out) << "still reading after 30 s";
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    const std::string &said = args[0] == "check" ? r.out : r.err;
    EXPECT_NE(said.find("Input/output error"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), args[0] == "check" ? 0 : 1) << r.err;
  }
  EXPECT_FALSE(fs::exists(f / "o.gif"));
  EXPECT_FALSE(fs::exists(f / "o.webp"));
}

// info through reads that fail part way (preloaded): what it read, then one
// line for the read that failed, and status 1.
TEST(UnreadableRegion, InfoSaysWhereItCouldNotRead) {
  flicw::TempFile in(NoiseFile());
  const char *asan = std::getenv("ASAN_OPTIONS");
  // Before the header, then after the header and two frames' headers and chunks.
  for (int after : {0, 200}) {
    SCOPED_TRACE(after);
    const ProcessResult r = RunProcess({"/usr/bin/env", std::string("LD_PRELOAD=") + READ_FAULTS,
                                        "KAVREL_FAIL_READ_AFTER=" + std::to_string(after),
                                        // a preloaded library comes before the sanitizer's runtime
                                        "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0",
                                        FLICTOOL, "info", in.path()});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(": Input/output error\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out.find("frames in the file"), std::string::npos) << r.out;
    if (after > 0) {
      EXPECT_NE(r.out.find("frame 2 offset"), std::string::npos) << r.out;
    }
  }
}

}  // namespace
