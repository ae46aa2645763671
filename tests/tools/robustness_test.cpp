// Damaged and cut-short files played as the player plays them, frame_count + 5
// calls each, in a worker process so that a decoder that ends the process
// does not end the suite. Each file must play in bounded time without a
// crash or a sanitizer report.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "playback.h"

// A sanitizer report ends the worker with this code, told apart from the
// decoder's own exit(1).
extern "C" const char *__asan_default_options() { return "exitcode=86"; }
extern "C" const char *__ubsan_default_options() { return "exitcode=86:print_stacktrace=1"; }

namespace {

const std::string kShared = KAVREL_SHARED_DIR;

#if defined(KAVREL_SANITIZED) || !defined(NDEBUG)
constexpr double kSecondsPerFile = 5.0;  // instrumented or unoptimized build
#else
constexpr double kSecondsPerFile = 1.0;
#endif
constexpr int kHangSeconds = 30;

struct Case {
  std::string name;
  const std::vector<char> *bytes;
  size_t length;  // a prefix of bytes
};

std::vector<char> Load(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The worker plays every case from `first` on, writing each one's index and
// time to `out` after it.
[[noreturn]] void Worker(const std::vector<Case> &cases, size_t first, int out) {
  // A memory-backed file, opened by the decoder through its /proc path.
  int fd = ::memfd_create("kavrel-sweep", 0);
  if (fd < 0) ::_exit(3);
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  for (size_t i = first; i < cases.size(); ++i) {
    const Case &c = cases[i];
    auto t0 = std::chrono::steady_clock::now();
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, c.bytes->data(), c.length, 0) != ssize_t(c.length))
      ::_exit(3);
    Playback p;
    if (PlaybackOpen(p, path.c_str()) == OpenResult::ok) {
      unsigned calls = p.file->file_header.frame_count + 5u;
      for (unsigned n = 0; n < calls; ++n) PlaybackStep(p);
      PlaybackClose(p);
    }
    uint32_t rec[2] = {static_cast<uint32_t>(i),
                       static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::steady_clock::now() - t0)
                                                 .count())};
    if (::write(out, rec, sizeof rec) != sizeof rec) ::_exit(3);
  }
  ::_exit(0);
}

// Runs all cases through workers, starting a new worker after the case on
// which one ended; failures go to the test's result.
void Sweep(const std::vector<Case> &cases) {
  size_t next = 0, ended = 0;
  double slowest = 0;
  std::string slowest_name;
  while (next < cases.size()) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      Worker(cases, next, fds[1]);
    }
    ::close(fds[1]);
    bool hung = false;
    for (;;) {
      pollfd pfd = {fds[0], POLLIN, 0};
      int ready = ::poll(&pfd, 1, kHangSeconds * 1000);
      if (ready == 0) {
        hung = true;
        ::kill(pid, SIGKILL);
        break;
      }
      uint32_t rec[2];
      ssize_t n = ::read(fds[0], rec, sizeof rec);
      if (n <= 0) break;  // the worker has gone
      double s = rec[1] / 1e6;
      EXPECT_LT(s, kSecondsPerFile) << cases[rec[0]].name << " took " << s << " s";
      if (s > slowest) slowest = s, slowest_name = cases[rec[0]].name;
      next = rec[0] + 1;
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (next >= cases.size()) break;
    const std::string &what = cases[next].name;
    if (hung) {
      ADD_FAILURE() << what << ": no result in " << kHangSeconds << " s";
    } else if (WIFSIGNALED(status)) {
      ADD_FAILURE() << what << ": crashed with signal " << WTERMSIG(status);
    } else if (WEXITSTATUS(status) == 1) {
      ++ended;  // the decoder gave up on the file and ended the process
    } else {
      ADD_FAILURE() << what << ": worker exit code " << WEXITSTATUS(status)
                    << (WEXITSTATUS(status) == 86 ? " (sanitizer report)" : "");
    }
    ++next;
  }
  std::printf("%zu files, slowest %.3f s (%s), %zu ended by the decoder\n", cases.size(), slowest,
              slowest_name.c_str(), ended);
}

struct SweepSpec {
  const char *label;
  const char *file;  // relative to the shared folder; a directory means each file in it
  size_t spread;     // 0: every prefix length; else about this many spread lengths
  int shard, shards;
};

void PrintTo(const SweepSpec &s, std::ostream *os) { *os << s.label; }

class Robustness : public testing::TestWithParam<SweepSpec> {};

TEST_P(Robustness, PlaysWithoutCrashInBoundedTime) {
  const SweepSpec &s = GetParam();
  const std::string path = kShared + "/" + s.file;
  std::vector<std::vector<char>> store;
  std::vector<Case> cases;
  if (std::filesystem::is_directory(path)) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(path)) names.push_back(e.path());
    std::sort(names.begin(), names.end());
    store.reserve(names.size());
    for (const std::string &n : names) {
      store.push_back(Load(n));
      cases.push_back({n, &store.back(), store.back().size()});
    }
  } else {
    store.push_back(Load(path));
    const std::vector<char> &b = store.back();
    std::vector<size_t> lengths;
    if (s.spread == 0) {
      for (size_t n = 0; n <= b.size(); ++n) lengths.push_back(n);
    } else {
      // Every length through the header and first frame header, then spread.
      for (size_t n = 0; n <= 160 && n <= b.size(); ++n) lengths.push_back(n);
      for (size_t i = 1; i <= s.spread; ++i) lengths.push_back(b.size() * i / s.spread);
    }
    for (size_t i = 0; i < lengths.size(); ++i) {
      if (static_cast<int>(i % s.shards) != s.shard) continue;
      cases.push_back({std::string(s.file) + " cut at " + std::to_string(lengths[i]), &b, lengths[i]});
    }
  }
  ASSERT_FALSE(cases.empty()) << path;
  Sweep(cases);
}

const SweepSpec kSweeps[] = {
    {"bad_files", "samples/bad", 0, 0, 1},
    {"a_fli_spread_0", "samples/a.fli", 2400, 0, 4},
    {"a_fli_spread_1", "samples/a.fli", 2400, 1, 4},
    {"a_fli_spread_2", "samples/a.fli", 2400, 2, 4},
    {"a_fli_spread_3", "samples/a.fli", 2400, 3, 4},
    {"flc2422_every_0", "samples/2422.flc", 0, 0, 2},
    {"flc2422_every_1", "samples/2422.flc", 0, 1, 2},
    {"hopper_every_0", "samples/hopper.fli", 0, 0, 2},
    {"hopper_every_1", "samples/hopper.fli", 0, 1, 2},
    {"hopper_second_every_0", "samples/hopper_palette_chunk_second.fli", 0, 0, 2},
    {"hopper_second_every_1", "samples/hopper_palette_chunk_second.fli", 0, 1, 2},
};

INSTANTIATE_TEST_SUITE_P(Sweeps, Robustness, testing::ValuesIn(kSweeps),
                         [](const auto &info) { return std::string(info.param.label); });

}  // namespace
