// SPDX-License-Identifier: MIT
// Damaged and cut-short files played as the player plays them, frame_count + 5
// calls each, in a worker process so that a decoder that ends the process
// does not end the suite. Each file must play in bounded time without a
// crash or a sanitizer report. The cuts of the demo animations and the
// damaged files made here run everywhere; the samples where they are.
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

#include "flicwriter.h"
#include "flic/play/playback.h"
#include "read_file.h"
#include "samples.h"

// A sanitizer report ends the worker with this code, told apart from the
// decoder's own exit(1).
extern "C" const char *__asan_default_options() { return "exitcode=86"; }
extern "C" const char *__ubsan_default_options() { return "exitcode=86:print_stacktrace=1"; }

namespace {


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

// Where a sweep's files come from.
enum class From { shared, build, writer };

struct SweepSpec {
  const char *label;
  From from;
  const char *file;  // in its folder; a directory means each file in it
  size_t spread;     // 0: every prefix length; else about this many spread lengths
  int shard, shards;
};

void PrintTo(const SweepSpec &s, std::ostream *os) { *os << s.label; }

std::vector<char> Chars(const flicw::Bytes &b) { return {b.begin(), b.end()}; }

// Damaged files made with the writer, one fault each.
std::vector<std::pair<std::string, std::vector<char>>> DamagedFixtures() {
  using namespace flicw;
  Picture pic(37, 9, 3);
  pic.at(36, 8) = 200;
  const Bytes run = ByteRun(pic), pal = Color256({{0, {{1, 2, 3}, {4, 5, 6}}}});
  // The first half of the BYTE_RUN payload under a header that says all of it.
  const Bytes half(run.begin() + 6, run.begin() + 6 + static_cast<long>(run.size() - 6) / 2);
  auto file = [](uint16_t type, uint16_t frames, uint16_t w, uint16_t h, std::vector<Bytes> fs) {
    File f;
    f.header.type = type;
    f.header.frames = frames;
    f.header.width = w;
    f.header.height = h;
    f.frames = std::move(fs);
    return Chars(f.Build());
  };
  Bytes skip_wrap;  // DELTA_FLC: line skips past the top, a last-pixel word, no count
  Put16(skip_wrap, 3);
  Put16(skip_wrap, 0xC001);
  Put16(skip_wrap, 0x8000 | 7);
  Bytes far_lines;  // DELTA_FLI starting far below the picture, with 0x7FFF lines
  Put16(far_lines, 0x7FF0);
  Put16(far_lines, 0x7FFF);
  far_lines.insert(far_lines.end(), {1, 250, 127, 9});
  File flc_far;
  flc_far.header.type = kFlc;
  flc_far.header.frames = 2;
  flc_far.header.oframe1 = 0x7FFF0000;
  flc_far.frames = {Frame({run})};
  return {
      {"frame count 65535, no frames", file(kFli, 65535, 320, 200, {})},
      {"frame size below 16", file(kFli, 2, 37, 9, {RawFrame(8, kFrameType, 3, run)})},
      {"frame size past the file", file(kFli, 2, 37, 9, {RawFrame(0x7FFFFFFF, kFrameType, 1, run)})},
      {"chunk size below 6", file(kFli, 1, 37, 9, {Frame({RawChunk(2, kByteRun, run)})})},
      {"chunk size past the frame", file(kFlc, 1, 37, 9, {Frame({pal, RawChunk(1 << 20, kCopy, run)})})},
      {"chunk count past the body", file(kFli, 1, 37, 9, {RawFrame(16 + 6, kFrameType, 30000, Black())})},
      {"BYTE_RUN cut short", file(kFli, 1, 37, 9, {Frame({RawChunk(int32_t(run.size()), kByteRun, half)})})},
      {"DELTA_FLC skips and a last pixel", file(kFlc, 1, 37, 9, {Frame({Chunk(kDeltaFlc, skip_wrap)})})},
      {"DELTA_FLI far below", file(kFli, 1, 37, 9, {Frame({Chunk(kDeltaFli, far_lines)})})},
      {"width 65535", file(kFli, 1, 65535, 2, {Frame({Black(), Chunk(kCopy, Bytes(100, 1))})})},
      {"FLC first frame past the file", Chars(flc_far.Build())},
  };
}

class Robustness : public testing::TestWithParam<SweepSpec> {};

TEST_P(Robustness, PlaysWithoutCrashInBoundedTime) {
  const SweepSpec &s = GetParam();
  if (s.file == nullptr) GTEST_SKIP() << samples::Missing();
  std::vector<std::vector<char>> store;
  std::vector<Case> cases;
  if (s.from == From::writer) {
    auto fixtures = DamagedFixtures();
    store.reserve(fixtures.size());
    for (auto &[name, bytes] : fixtures) {
      store.push_back(std::move(bytes));
      cases.push_back({name, &store.back(), store.back().size()});
    }
    Sweep(cases);
    return;
  }
  const std::string path =
      (s.from == From::shared ? samples::kShared : std::string(KAVREL_BUILD_DIR)) + "/" + s.file;
  if (std::filesystem::is_directory(path)) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(path)) names.push_back(e.path());
    std::sort(names.begin(), names.end());
    store.reserve(names.size());
    for (const std::string &n : names) {
      store.push_back(ReadFile<std::vector<char>>(n));
      cases.push_back({n, &store.back(), store.back().size()});
    }
  } else {
    store.push_back(ReadFile<std::vector<char>>(path));
    const std::vector<char> &b = store.back();
    ASSERT_FALSE(b.empty()) << path;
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
    {"demo_flc_spread_0", From::build, "demo.flc", 2400, 0, 2},
    {"demo_flc_spread_1", From::build, "demo.flc", 2400, 1, 2},
    {"demo_fli_spread_0", From::build, "demo.fli", 2400, 0, 2},
    {"demo_fli_spread_1", From::build, "demo.fli", 2400, 1, 2},
    {"damaged_fixtures", From::writer, "", 0, 0, 1},
    {"bad_files", From::shared, "samples/bad", 0, 0, 1},
    {"a_fli_spread_0", From::shared, "samples/a.fli", 2400, 0, 4},
    {"a_fli_spread_1", From::shared, "samples/a.fli", 2400, 1, 4},
    {"a_fli_spread_2", From::shared, "samples/a.fli", 2400, 2, 4},
    {"a_fli_spread_3", From::shared, "samples/a.fli", 2400, 3, 4},
    {"flc2422_every_0", From::shared, "samples/2422.flc", 0, 0, 2},
    {"flc2422_every_1", From::shared, "samples/2422.flc", 0, 1, 2},
    {"hopper_every_0", From::shared, "samples/hopper.fli", 0, 0, 2},
    {"hopper_every_1", From::shared, "samples/hopper.fli", 0, 1, 2},
    {"hopper_second_every_0", From::shared, "samples/hopper_palette_chunk_second.fli", 0, 0, 2},
    {"hopper_second_every_1", From::shared, "samples/hopper_palette_chunk_second.fli", 0, 1, 2},
};

// The sweeps; without the samples, one placeholder that skips stands for all
// of theirs.
std::vector<SweepSpec> Sweeps() {
  const bool have = samples::Missing().empty();
  std::vector<SweepSpec> out;
  for (const SweepSpec &s : kSweeps)
    if (have || s.from != From::shared) out.push_back(s);
  if (!have) out.push_back({samples::kNone, From::shared, nullptr, 0, 0, 1});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Sweeps, Robustness, testing::ValuesIn(Sweeps()),
                         [](const auto &info) { return std::string(info.param.label); });

}  // namespace
