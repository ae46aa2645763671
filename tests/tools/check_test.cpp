// SPDX-License-Identifier: MIT
// flictool check: sound and damaged fixtures from the FLIC writer, each
// expecting its problem kinds and frames; the samples; output order with any
// number of jobs; directories; status and usage; the progress bar; and a
// report in bounded time for every bad file and every truncation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>

#include "check/check.h"
#include "flicwriter.h"
#include "read_file.h"
#include "run_process.h"
#include "samples.h"


namespace {

namespace fs = std::filesystem;
using flicw::Bytes;
using nlohmann::json;
using Found = std::set<std::pair<std::string, uint32_t>>;  // (kind, frame)


#if defined(KAVREL_SANITIZED) || !defined(NDEBUG)
constexpr double kSecondsPerFile = 5.0;
#else
constexpr double kSecondsPerFile = 1.0;
#endif

// A sound animation from the writer, with the offset of every frame.
struct Fixture {
  Bytes bytes;
  std::vector<size_t> at;  // frame n at at[n - 1]; the ring frame last
};

Fixture Sound(uint16_t type, int w, int h, int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<flicw::Picture> pics;
  std::vector<flicw::Palette> pals;
  flicw::Picture p(w, h, 3);
  flicw::Palette pal{};
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < w * h / 4; ++k) p.at(rng() % w, rng() % h) = static_cast<uint8_t>(rng());
    pal[rng() % 256] = {static_cast<uint8_t>(4 * (rng() % 64)), 8, 12};
    pics.push_back(p);
    pals.push_back(pal);
  }
  flicw::File f = flicw::Encode(type, pics, pals);
  Fixture fx{f.Build(), {}};
  size_t at = 128 + f.prefix.size();
  for (const Bytes &fr : f.frames) fx.at.push_back(at), at += fr.size();
  return fx;
}

void Set16(Bytes &b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
void Set32(Bytes &b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
uint32_t Get32(const Bytes &b, size_t at) {
  uint32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
Bytes Cut(const Bytes &b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<long>(n)); }

// An FLI of one or more frames given as chunks, with the file size right.
Bytes Fli(uint16_t w, uint16_t h, std::vector<std::vector<Bytes>> frames, uint16_t frameCount = 0) {
  flicw::File f;
  f.header.width = w;
  f.header.height = h;
  f.header.frames = frameCount ? frameCount : static_cast<uint16_t>(frames.size() - 1);
  for (const auto &chunks : frames) f.frames.push_back(flicw::Frame(chunks));
  return f.Build();
}

Bytes Payload(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
  return b;
}

std::vector<json> CheckJson(const std::vector<std::string> &paths, const std::string &jobs, int *code) {
  std::vector<std::string> argv = {FLICTOOL, "check", "--json", "-j", jobs};
  argv.insert(argv.end(), paths.begin(), paths.end());
  ProcessResult r = RunProcess(argv);
  EXPECT_EQ(r.err, "");
  *code = r.exit_code;
  std::vector<json> out;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
  return out;
}

Found KindsOf(const json &j) {
  Found f;
  for (const json &p : j.at("problems")) f.insert({p.at("kind").get<std::string>(), p.at("frame").get<uint32_t>()});
  return f;
}

struct Case {
  std::string name;
  Bytes bytes;
  Found expect;  // empty: sound
  const char *note = nullptr;  // expected in a note
};

TEST(FlictoolCheck, FixturesSoundAndDamaged) {
  const Fixture fli = Sound(flicw::kFli, 21, 9, 4, 1), flc = Sound(flicw::kFlc, 22, 7, 3, 2);
  const Bytes &b = fli.bytes;
  const size_t size = b.size();
  std::vector<Case> cases = {
      {"sound FLI, odd width", b, {}},
      {"sound FLC", flc.bytes, {}},
  };
  // Cut at each frame boundary: the frames from there on are missing.
  for (uint32_t n = 2; n <= fli.at.size(); ++n)
    cases.push_back({"cut before frame " + std::to_string(n), Cut(b, fli.at[n - 1]),
                     {{"file_size", 0}, {"truncated", n}}});
  cases.push_back({"cut inside the header", Cut(b, 100), {{"file_size", 0}, {"truncated", 1}}});
  cases.push_back({"cut inside frame 1's header", Cut(b, 136), {{"file_size", 0}, {"truncated", 1}}});
  cases.push_back({"cut inside a chunk of frame 3", Cut(b, fli.at[2] + 16 + 9), {{"file_size", 0}, {"truncated", 3}}});
  cases.push_back({"cut inside a chunk of the FLC ring frame", Cut(flc.bytes, flc.bytes.size() - 3),
                   {{"file_size", 0}, {"truncated", 4}}});
  Bytes big = b;  // frame 2's last chunk made too large
  size_t last = fli.at[1] + 16;
  while (last + Get32(b, last) < fli.at[2]) last += Get32(b, last);
  Set32(big, last, Get32(big, last) + 4000);
  cases.push_back({"chunk size too large", big, {{"chunk_size", 2}}});
  Bytes small = b;
  Set32(small, fli.at[2] + 16, 3);
  cases.push_back({"chunk size below 6", small, {{"chunk_size", 3}}});
  Bytes type = b;
  Set16(type, fli.at[2] + 4, 0x1234);
  cases.push_back({"wrong frame type", type, {{"frame_type", 3}}});
  Bytes head = b;
  Set32(head, 0, static_cast<uint32_t>(size + 10));
  cases.push_back({"header size changed", head, {{"file_size", 0}}});
  Bytes frameSize = b;
  Set32(frameSize, fli.at[4], 8);  // the ring frame read as empty
  cases.push_back({"frame size below 16", frameSize, {{"frame_size", 5}, {"ring_frame", 5}}});
  Bytes chunks = b;
  Set16(chunks, fli.at[0] + 6, 5);
  cases.push_back({"more chunks than the body holds", chunks, {{"chunk_count", 1}}});
  // Built from chunks: packets outside the 10x4 picture, colours past 255,
  // payloads that end early, an undefined opcode, a skipped chunk type.
  const Bytes black = flicw::Black();
  auto two = [&](const Bytes &c) { return Fli(10, 4, {{black, c}, {black}}); };
  cases.push_back({"DELTA_FLI line past the height",
                   two(flicw::Chunk(flicw::kDeltaFli, Payload({4, 0, 1, 0, 1, 0, 0xFE, 7}))),
                   {{"outside_picture", 1}}});
  cases.push_back({"DELTA_FLI run past the width",
                   two(flicw::Chunk(flicw::kDeltaFli, Payload({0, 0, 1, 0, 1, 9, 0xFE, 0}))),
                   {{"outside_picture", 1}}});
  cases.push_back({"BYTE_RUN line wider than the picture",
                   two(flicw::Chunk(flicw::kByteRun, Payload({2, 10, 0, 1, 0, 1, 10, 0, 1, 10, 0, 1, 10, 0}))),
                   {{"outside_picture", 1}}});
  cases.push_back({"BYTE_RUN payload ends at line 2",
                   two(flicw::Chunk(flicw::kByteRun, Payload({1, 10, 0, 1, 10, 0}))), {{"chunk_data", 1}}});
  {
    // Lines of 300 packets, each led by the packet count 0.
    Bytes lines;
    for (int y = 0; y < 2; ++y) {
      lines.push_back(0);
      for (int i = 0; i < 300; ++i) flicw::Append(lines, Payload({2, i + y}));
    }
    Bytes wide = Fli(600, 2, {{flicw::Chunk(flicw::kByteRun, lines)}, {flicw::Chunk(flicw::kByteRun, lines)}});
    cases.push_back({"BYTE_RUN lines of 300 packets", wide, {}});
    lines.resize(lines.size() - 100);
    cases.push_back({"BYTE_RUN payload ends inside a line of 300 packets",
                     Fli(600, 2, {{flicw::Chunk(flicw::kByteRun, lines)}, {flicw::Chunk(flicw::kByteRun, lines)}}),
                     {{"chunk_data", 1}}});
  }
  {
    // 800 x 600: a body is read whole up to 2 x 800 x 600 + 64 KiB bytes.
    flicw::Picture pic(800, 600);
    for (int y = 0; y < 600; ++y)
      for (int x = 0; x < 800; ++x) pic.at(x, y) = static_cast<uint8_t>(x + y);
    const Bytes copy = flicw::Copy(pic);
    cases.push_back({"800x600 COPY frames past the classic frame buffer", Fli(800, 600, {{copy}, {copy}}), {}});
    const size_t pad = 2 * 800 * 600 + 65536 + 1 - copy.size();
    const Bytes over = flicw::RawChunk(static_cast<int32_t>(pad), 99, Bytes(pad - 6, 0));
    cases.push_back({"800x600 bodies past their bound", Fli(800, 600, {{copy, over}, {copy, over}}),
                     {{"frame_size", 1}, {"frame_size", 2}, {"chunk_size", 1}, {"chunk_size", 2}}});
  }
  cases.push_back({"DELTA_FLC skip past the height",
                   two(flicw::Chunk(flicw::kDeltaFlc, Payload({1, 0, 0xFC, 0xFF, 1, 0, 0, 0xFF, 9, 9}))),
                   {{"outside_picture", 1}}});
  cases.push_back({"DELTA_FLC undefined opcode",
                   two(flicw::Chunk(flicw::kDeltaFlc, Payload({1, 0, 0x00, 0x40}))), {{"chunk_data", 1}}});
  cases.push_back({"COLOR_256 past entry 255",
                   two(flicw::Color256({{250, std::vector<flicw::Rgb>(10, {1, 2, 3})}})),
                   {{"palette_range", 1}}});
  cases.push_back({"postage stamp skipped", two(flicw::Chunk(flicw::kPostageStamp, Payload({1, 2, 3}))), {},
                   "type 18 (postage stamp) is skipped"});
  Bytes noRing = Fli(10, 4, {{flicw::Chunk(flicw::kByteRun, Payload({1, 10, 1, 1, 10, 2, 1, 10, 3, 1, 10, 4}))},
                             {flicw::Black()}});
  cases.push_back({"ring frame that does not bring back frame 1", noRing, {{"ring_frame", 2}}});
  Bytes zeroWide = Fli(0, 4, {{flicw::Color256({{0, {{1, 2, 3}}}})}, {flicw::Color256({{0, {{4, 5, 6}}}})}});
  cases.push_back({"ring frame of a picture 0 wide", zeroWide, {{"ring_frame", 2}}});

  std::vector<std::unique_ptr<flicw::TempFile>> files;
  std::vector<std::string> paths;
  for (const Case &c : cases) {
    files.push_back(std::make_unique<flicw::TempFile>(c.bytes));
    paths.push_back(files.back()->path());
  }
  int code = -1;
  std::vector<json> out = CheckJson(paths, "4", &code);
  EXPECT_EQ(code, 1);
  ASSERT_EQ(out.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case &c = cases[i];
    EXPECT_EQ(out[i].at("file"), paths[i]) << c.name;
    EXPECT_EQ(out[i].at("ok"), c.expect.empty()) << c.name << ": " << out[i].dump();
    EXPECT_EQ(KindsOf(out[i]), c.expect) << c.name << ": " << out[i].dump();
    if (c.note) {
      EXPECT_NE(out[i].at("notes").dump().find(c.note), std::string::npos) << c.name;
    }
  }
  // The report does not depend on how much of the file is in memory at
  // once: read through small windows, moved at every frame, each file is
  // played in step with the walk, and must give the same report.
  for (size_t i = 0; i < cases.size(); ++i)
    for (size_t window : {16, 100, 1000}) {
      EXPECT_EQ(ReportJsonLine(CheckFile(paths[i], window)), ReportJsonLine(CheckFile(paths[i])))
          << cases[i].name << ", window " << window;
    }
  // A body past its bound says what is decoded of it.
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].name != "800x600 bodies past their bound") continue;
    EXPECT_EQ(out[i].at("problems").at(0).at("detail"),
              "the frame body of 1025537 bytes is longer than the player's frame buffer (1025536 bytes for a "
              "800x600 picture): only its first 314302 are decoded");
  }
  // The problem's offset is its frame's: the cut inside frame 3 is at frame 3.
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].name != "cut inside a chunk of frame 3") continue;
    for (const json &p : out[i].at("problems")) {
      if (p.at("kind") == "truncated") {
        EXPECT_EQ(p.at("offset"), fli.at[2]) << out[i].dump();
      }
    }
  }
}

std::string Samples() { return samples::kShared + "/samples/"; }

TEST(FlictoolCheck, Samples) {
  SKIP_WITHOUT_SAMPLES("samples");
  const std::vector<std::pair<std::string, Found>> cases = {
      {"a.fli", {}},
      {"2422.flc", {}},
      {"hopper.fli", {{"file_size", 0}, {"truncated", 1}}},
      {"hopper_palette_chunk_second.fli", {{"file_size", 0}, {"truncated", 1}}},
  };
  std::vector<std::string> paths;
  for (const auto &c : cases) paths.push_back(Samples() + c.first);
  int code = -1;
  std::vector<json> out = CheckJson(paths, "2", &code);
  EXPECT_EQ(code, 1);
  ASSERT_EQ(out.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(KindsOf(out[i]), cases[i].second) << out[i].dump();
  EXPECT_EQ(out[1].at("type"), "FLC");
  EXPECT_EQ(out[1].at("frames"), 27);
  EXPECT_NE(out[1].at("notes").dump().find("postage stamp"), std::string::npos);
  // Plain output: the hopper's one missing byte.
  ProcessResult r = RunProcess({FLICTOOL, "check", paths[0], paths[2]});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out.substr(0, paths[0].size() + 5), paths[0] + ": ok\n");
  EXPECT_NE(r.out.find(paths[2] + ": the header gives the file size as 16910, the file has 16909 bytes (offset 0); "
                                  "truncated at frame 1: the frame's 16782 bytes from 128 run 1 byte past the end "
                                  "of the file (frame 1, offset 128)\n"),
            std::string::npos)
      << r.out;
}

// Slow files first and quick ones after: with 8 jobs the quick ones finish
// first, yet the output keeps the order of the arguments.
TEST(FlictoolCheck, OutputOrderDoesNotDependOnJobs) {
  std::vector<std::unique_ptr<flicw::TempFile>> files;
  std::vector<std::string> paths;
  for (int i = 0; i < 24; ++i) {
    Fixture f = i < 4 ? Sound(flicw::kFlc, 320, 200, 60, i) : Sound(flicw::kFli, 8 + i, 5, 3, i);
    files.push_back(std::make_unique<flicw::TempFile>(i % 5 == 3 ? Cut(f.bytes, f.bytes.size() / 2) : f.bytes));
    paths.push_back(files.back()->path());
  }
  int code1 = -1, code8 = -1;
  std::vector<json> one = CheckJson(paths, "1", &code1), eight = CheckJson(paths, "8", &code8);
  EXPECT_EQ(code1, 1);
  EXPECT_EQ(code8, 1);
  ASSERT_EQ(one.size(), paths.size());
  EXPECT_EQ(one, eight);
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(one[i].at("file"), paths[i]);
    EXPECT_EQ(one[i].at("ok"), i % 5 != 3) << one[i].dump();
  }
}

struct TempDir {
  std::string path = testing::TempDir() + "kavrel-check-" + std::to_string(getpid());
  TempDir() { fs::create_directories(path); }
  ~TempDir() { fs::remove_all(path); }
  void Put(const std::string &leaf, const Bytes &b) {
    fs::create_directories(fs::path(path + "/" + leaf).parent_path());
    std::ofstream(path + "/" + leaf, std::ios::binary).write(reinterpret_cast<const char *>(b.data()),
                                                             static_cast<std::streamsize>(b.size()));
  }
};

TEST(FlictoolCheck, DirectoriesStatusAndUsage) {
  TempDir d;
  const Bytes sound = Sound(flicw::kFli, 16, 4, 2, 7).bytes;
  d.Put("b/z.FLC", sound);
  d.Put("b/a.fli", sound);
  d.Put("a.Fli", sound);
  d.Put("notes.txt", {1, 2, 3});
  d.Put("c/readme.fli.txt", sound);
  const std::string fifo = d.path + "/pipe.fli";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ProcessResult r = RunProcess({FLICTOOL, "check", d.path + "/b"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, d.path + "/b/a.fli: ok\n" + d.path + "/b/z.FLC: ok\n");
  r = RunProcess({FLICTOOL, "check", "-j1", d.path});  // the FIFO is reported, not waited on
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, d.path + "/a.Fli: ok\n" + d.path + "/b/a.fli: ok\n" + d.path + "/b/z.FLC: ok\n" + fifo +
                       ": cannot be read: not a regular file\n");
  r = RunProcess({FLICTOOL, "check", d.path + "/missing.fli"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, d.path + "/missing.fli: cannot be read: No such file or directory\n");
  r = RunProcess({FLICTOOL, "--help"});
  EXPECT_NE(r.out.find("check [--json] [-j N] PATH..."), std::string::npos) << r.out;
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {}, {"--json"}, {"-j", "0", d.path}, {"-j"}, {"-jx", d.path}, {"--fast", d.path}}) {
    std::vector<std::string> argv = {FLICTOOL, "check"};
    argv.insert(argv.end(), args.begin(), args.end());
    r = RunProcess(argv);
    EXPECT_EQ(r.exit_code, 2) << argv.size();
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
  }
}

// Which names in a tree count: the extension in any case (not a bare
// ".fli"), links to files and dangling links but not links to directories,
// and a trailing slash on the argument adds none to the names.
TEST(FlictoolCheck, TreeNamesAndLinks) {
  TempDir d;
  const Bytes sound = Sound(flicw::kFli, 16, 4, 2, 7).bytes;
  for (const char *leaf : {"t/.fli", "t/..fli", "t/a.flic", "t/B.fli", "t/b.fli", "t/dir.fli/in.fli", "t/s/y.flc"})
    d.Put(leaf, sound);
  ASSERT_EQ(::symlink("s", (d.path + "/t/linkdir.fli").c_str()), 0);
  ASSERT_EQ(::symlink("b.fli", (d.path + "/t/linkfile.fli").c_str()), 0);
  ASSERT_EQ(::symlink("/nonexistent", (d.path + "/t/dangling.flc").c_str()), 0);
  const std::string t = d.path + "/t";
  const std::string expect = t + "/..fli: ok\n" + t + "/B.fli: ok\n" + t + "/b.fli: ok\n" + t +
                             "/dangling.flc: cannot be read: No such file or directory\n" + t +
                             "/dir.fli/in.fli: ok\n" + t + "/linkfile.fli: ok\n" + t + "/s/y.flc: ok\n";
  for (const std::string &arg : {t, t + "/"}) {
    ProcessResult r = RunProcess({FLICTOOL, "check", arg});
    EXPECT_EQ(r.exit_code, 1) << arg;
    EXPECT_EQ(r.out, expect) << arg;
  }
}

// Standard error on a terminal gets a progress bar redrawn in place and
// cleared at the end; anywhere else it stays quiet.
TEST(FlictoolCheck, ProgressBarOnlyOnATerminal) {
  flicw::TempFile f(Sound(flicw::kFli, 16, 4, 2, 9).bytes);
  const std::vector<std::string> args = {FLICTOOL, "check", f.path(), f.path(), f.path()};
  ProcessResult r = RunWithStderrOnTerminal(args);
  const std::string &tty = r.err;
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(tty.find("\r\033[Kcheck ["), std::string::npos) << tty;
  EXPECT_NE(tty.find("3/3 files, "), std::string::npos) << tty;
  EXPECT_NE(tty.find(" files/s"), std::string::npos) << tty;
  EXPECT_EQ(tty.substr(tty.size() - 4), "\r\033[K") << "cleared at the end";
  EXPECT_EQ(RunProcess(args).err, "");
}

// A file declaring 65535 frames of a 64,000,000-pixel picture, each a BLACK:
// playing it through to compare the ring frame would clear the surface
// 65536 times, so the check must not.
// A file of `frames` frames of `bytes` bytes each, every one a chunk the
// player skips: large, and quick to walk and play.
Bytes LargeFile(int frames, int32_t bytes) {
  flicw::File f;
  f.header.width = 64;
  f.header.height = 8;
  f.header.frames = static_cast<uint16_t>(frames);
  Bytes payload(static_cast<size_t>(bytes - 16 - 6), 0x5A);
  for (int i = 0; i <= frames; ++i) f.frames.push_back(flicw::Frame({flicw::RawChunk(bytes - 16, 99, payload)}));
  return f.Build();
}

// A file is checked a piece at a time: a large one does not take its size
// in memory. The peak is measured in a process of its own, over flictool
// and the worker it waits for.
TEST(FlictoolCheck, LargeFileInBoundedMemory) {
#ifdef KAVREL_SANITIZED
  GTEST_SKIP() << "skipped: under the sanitizers a process's peak is mostly their own memory";
#endif
  flicw::TempFile big(LargeFile(400, 60000));  // 24 MB
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::malloc_trim(0);  // what the test process holds would count as the program's peak
    const pid_t tool = ::fork();
    if (tool == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::execl(FLICTOOL, FLICTOOL, "check", "-j", "1", big.path().c_str(), nullptr);
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(tool, &status, 0);
    struct rusage ru;
    ::getrusage(RUSAGE_CHILDREN, &ru);
    const long out[2] = {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ru.ru_maxrss};
    ::_exit(::write(fds[1], out, sizeof out) == sizeof out ? 0 : 1);
  }
  ::close(fds[1]);
  long got[2] = {-1, -1};
  ASSERT_EQ(::read(fds[0], got, sizeof got), static_cast<ssize_t>(sizeof got));
  ::close(fds[0]);
  ::waitpid(pid, nullptr, 0);
  EXPECT_EQ(got[0], 0);
  EXPECT_LT(got[1], 16 * 1024) << "checking a 24 MB file took " << got[1] << " KB at the peak";
}

// A read that fails part way through a file is the file's whole report,
// not the problems found before it.
TEST(FlictoolCheck, ReadFailingPartWayIsTheReport) {
  flicw::TempFile big(LargeFile(40, 60000));  // 2.4 MB: read in several pieces
  const char *asan = std::getenv("ASAN_OPTIONS");
  ProcessResult r = RunProcess({"/usr/bin/env", std::string("LD_PRELOAD=") + READ_FAULTS,
                                "KAVREL_FAIL_READ_AFTER=1000000",
                                "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0",
                                FLICTOOL, "check", big.path()});
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.out, big.path() + ": cannot be read: Input/output error\n");
}

TEST(FlictoolCheck, HugeFileEndsQuickly) {
  flicw::File f;
  f.header.width = 8000;
  f.header.height = 8000;
  f.header.frames = 65535;
  for (int i = 0; i < 65536; ++i) f.frames.push_back(flicw::Frame({flicw::Black()}));
  flicw::TempFile whole(f.Build());
  f.frames.resize(3);
  f.header.size = std::nullopt;
  flicw::TempFile cut(f.Build());
  // 65534 wide: the surface has no columns (eight() wraps), so the two
  // pictures compared are empty, not 65534 x 65535 bytes each.
  flicw::File w;
  w.header.width = 65534;
  w.header.height = 65535;
  w.header.frames = 1;
  w.frames = {flicw::Frame({}), flicw::Frame({})};
  flicw::TempFile wide(w.Build());
  auto t0 = std::chrono::steady_clock::now();
  int code = -1;
  std::vector<json> out = CheckJson({whole.path(), cut.path(), wide.path()}, "2", &code);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(s, 4 * kSecondsPerFile);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].at("ok"), true) << out[0].dump();
  EXPECT_NE(out[0].at("notes").dump().find("ring frame is not compared"), std::string::npos) << out[0].dump();
  EXPECT_EQ(KindsOf(out[1]), (Found{{"truncated", 4}}));
  EXPECT_EQ(out[2].at("ok"), true) << out[2].dump();
}

// The frames of a sound file: where each one ends.
std::vector<size_t> FrameEnds(const std::vector<uint8_t> &b) {
  uint16_t type, frames;
  int32_t oframe1;
  std::memcpy(&type, &b[4], 2);
  std::memcpy(&frames, &b[6], 2);
  std::memcpy(&oframe1, &b[80], 4);
  size_t at = type == flicw::kFlc ? static_cast<size_t>(oframe1) : 128;
  std::vector<size_t> ends;
  for (unsigned n = 0; n <= frames && at + 16 <= b.size(); ++n) {
    int32_t size;
    std::memcpy(&size, &b[at], 4);
    at += static_cast<size_t>(size);
    ends.push_back(at);
  }
  return ends;
}

// Prefixes of a file, checked in this process on a memory file cut shorter
// step by step: each is truncated at the frame in which it ends. `spread` 0
// takes every length; otherwise every length through the header and the
// first frame header, then `spread` lengths evenly apart. Shard `shard` of
// `shards` takes every shards-th of them.
struct TruncationSweep {
  const char *name;
  bool shared;  // a sample (../shared/samples) or a demo the build writes
  const char *leaf;
  size_t spread;
  int shard, shards;
};

void PrintTo(const TruncationSweep &s, std::ostream *os) { *os << s.name; }

std::vector<size_t> Lengths(size_t size, size_t spread) {
  std::vector<size_t> lengths;
  if (spread == 0) {
    for (size_t n = 0; n < size; ++n) lengths.push_back(n);
  } else {
    for (size_t n = 0; n <= 160 && n < size; ++n) lengths.push_back(n);
    for (size_t i = 1; i < spread; ++i) lengths.push_back(size * i / spread);
  }
  std::sort(lengths.begin(), lengths.end(), std::greater<size_t>());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());
  return lengths;
}

class FlictoolCheckTruncations : public testing::TestWithParam<TruncationSweep> {};

TEST_P(FlictoolCheckTruncations, EachCutIsTruncatedAtItsFrame) {
  const TruncationSweep &s = GetParam();
  if (s.leaf == nullptr) GTEST_SKIP() << samples::Missing();
  const std::string path = (s.shared ? Samples() : std::string(KAVREL_BUILD_DIR) + "/") + s.leaf;
  const std::vector<uint8_t> b = ReadFile<std::vector<uint8_t>>(path);
  ASSERT_FALSE(b.empty()) << path;
  const std::vector<size_t> ends = FrameEnds(b);
  int fd = ::memfd_create("kavrel-check", 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, b.data(), b.size(), 0), static_cast<ssize_t>(b.size()));
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  double slowest = 0;
  const std::vector<size_t> lengths = Lengths(b.size(), s.spread);
  for (size_t i = 0; i < lengths.size(); ++i) {
    const size_t len = lengths[i];
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(len)), 0);  // shorter each time
    if (static_cast<int>(i % s.shards) != s.shard) continue;
    auto t0 = std::chrono::steady_clock::now();
    CheckReport r = CheckFile(name);
    slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    uint32_t frame = 1;
    while (len >= 128 && frame <= ends.size() && ends[frame - 1] <= len) ++frame;
    if (len < 6) {  // too short to hold the type: no animation at all
      ASSERT_EQ(r.problems.size(), 1u);
      EXPECT_EQ(r.problems[0].kind, "not_animation");
      continue;
    }
    // The cut is the one problem: nothing is made of the bytes read as 0.
    std::vector<std::pair<std::string, uint32_t>> found;
    for (const CheckProblem &p : r.problems) found.push_back({p.kind, p.frame});
    const std::vector<std::pair<std::string, uint32_t>> expect = {{"file_size", 0}, {"truncated", frame}};
    ASSERT_EQ(found, expect) << s.leaf << " cut at " << len << ": " << ReportLine(r);
  }
  ::close(fd);
  EXPECT_LT(slowest, kSecondsPerFile);
}

// The demos always; the samples when they are here, else one case that says
// they are missing.
std::vector<TruncationSweep> TruncationSweeps() {
  std::vector<TruncationSweep> v = {
      {"demo_flc", false, "demo.flc", 3000, 0, 1}, {"demo_fli", false, "demo.fli", 3000, 0, 1}};
  if (!samples::Missing().empty()) {
    v.push_back({"no_samples", true, nullptr, 0, 0, 1});
    return v;
  }
  const TruncationSweep shared[] = {
      {"flc2422", true, "2422.flc", 0, 0, 1},  {"hopper", true, "hopper.fli", 0, 0, 1},
      {"hopper_second", true, "hopper_palette_chunk_second.fli", 0, 0, 1},
      {"a_fli_0", true, "a.fli", 0, 0, 4},     {"a_fli_1", true, "a.fli", 0, 1, 4},
      {"a_fli_2", true, "a.fli", 0, 2, 4},     {"a_fli_3", true, "a.fli", 0, 3, 4}};
  v.insert(v.end(), std::begin(shared), std::end(shared));
  return v;
}

INSTANTIATE_TEST_SUITE_P(Files, FlictoolCheckTruncations, testing::ValuesIn(TruncationSweeps()),
                         [](const testing::TestParamInfo<TruncationSweep> &i) { return std::string(i.param.name); });

// Every bad file gets a report, none of them sound, each in bounded time.
TEST(FlictoolCheck, BadFilesAllReported) {
  SKIP_WITHOUT_SAMPLES("samples/bad");
  const std::string bad = Samples() + "bad";
  size_t files = 0;
  for (const auto &e : fs::directory_iterator(bad)) files += e.is_regular_file();
  auto t0 = std::chrono::steady_clock::now();
  int code = -1;
  std::vector<json> out = CheckJson({bad}, "4", &code);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(code, 1);
  ASSERT_EQ(out.size(), files);
  for (const json &j : out) {
    EXPECT_EQ(j.at("ok"), false) << j.dump();
    for (const json &p : j.at("problems")) EXPECT_NE(p.at("kind"), "check_failed") << j.dump();
  }
  EXPECT_LT(s, files * kSecondsPerFile);
}

}  // namespace

namespace {

// 32-bit fields are shown as the file holds them, with the value the player
// takes a negative one for; a chunk type is shown unsigned.
TEST(FlictoolCheck, NumbersAsTheFileHoldsThem) {
  const Bytes black = flicw::Black();
  flicw::File big;
  big.header.width = 10;
  big.header.height = 4;
  big.header.frames = 1;
  big.header.size = static_cast<int32_t>(2734751247u);
  big.frames = {flicw::Frame({black}), flicw::Frame({black})};
  flicw::File flc = big;
  flc.header.type = flicw::kFlc;
  flc.header.size = std::nullopt;
  flc.header.oframe1 = -1;
  const std::vector<std::pair<Bytes, std::string>> cases = {
      {big.Build(), "the header gives the file size as 2734751247, the file has 172 bytes"},
      {Fli(10, 4, {{black, flicw::RawChunk(-16711936, 4, {})}, {black}}),
       "chunk 2 (type 4) has size 4278255360 (read as -16711936), below 6"},
      {flc.Build(), "the first frame's offset 4294967295 (read as -1) lies before the file header"},
  };
  for (const auto &[bytes, expect] : cases) {
    flicw::TempFile f(bytes);
    const std::string line = ReportLine(CheckFile(f.path()));
    EXPECT_NE(line.find(expect), std::string::npos) << line;
    EXPECT_EQ(line.find("-1560216049"), std::string::npos) << line;
  }
  Bytes frames = Fli(10, 4, {{black}, {black}});
  Bytes raw = flicw::RawFrame(-16777216, 0xF1FA, 0, {});
  std::copy(raw.begin(), raw.end(), frames.begin() + 128 + static_cast<long>(flicw::Frame({black}).size()));
  flicw::TempFile neg(frames);
  EXPECT_NE(ReportLine(CheckFile(neg.path())).find("frame size 4278190080 (read as -16777216) is below 16"),
            std::string::npos)
      << ReportLine(CheckFile(neg.path()));
  flicw::TempFile high(Fli(10, 4, {{black, flicw::Chunk(static_cast<int16_t>(0xF100), Payload({1, 2}))}, {black}}));
  const CheckReport r = CheckFile(high.path());
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_NE(r.notes[0].find("chunk type 61696 is skipped"), std::string::npos) << r.notes[0];
}

// A plain line lists a problem repeated over frames once and stays under 300
// characters; --json keeps every problem.
TEST(FlictoolCheck, PlainLinesStayShort) {
  const Bytes black = flicw::Black();
  auto frames = [&](bool sameType) {
    flicw::File f;
    f.header.width = 10;
    f.header.height = 4;
    f.header.frames = 40;
    for (int n = 0; n <= 40; ++n)
      f.frames.push_back(n == 0 ? flicw::Frame({black})
                                : flicw::RawFrame(16, static_cast<uint16_t>(sameType ? 0x1234 : 0x1000 + n), 0, {}));
    return f.Build();
  };
  flicw::TempFile same(frames(true)), each(frames(false));
  CheckReport r = CheckFile(same.path());
  ASSERT_EQ(r.problems.size(), 40u);
  std::string line = ReportLine(r);
  EXPECT_LT(line.size(), 300u) << line;
  EXPECT_EQ(line, same.path() + ": frame type 0x1234, not 0xF1FA (40 frames from 2 to 41, the first at offset " +
                      std::to_string(128 + flicw::Frame({black}).size()) + ")");
  r = CheckFile(each.path());
  ASSERT_EQ(r.problems.size(), 40u);
  line = ReportLine(r);
  EXPECT_LT(line.size(), 300u) << line;
  EXPECT_NE(line.find("frame type 0x1001, not 0xF1FA (frame 2, offset"), std::string::npos) << line;
  const size_t cut = line.rfind("; ");
  ASSERT_NE(cut, std::string::npos);
  EXPECT_TRUE(line.substr(cut).ends_with(" more problems (--json lists them)")) << line;
  EXPECT_EQ(ReportJson(r).at("problems").size(), 40u);
}

std::string Base64(const std::string &s) {
  static const char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < s.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(s[i]) << 16;
    if (i + 1 < s.size()) v |= static_cast<uint8_t>(s[i + 1]) << 8;
    if (i + 2 < s.size()) v |= static_cast<uint8_t>(s[i + 2]);
    for (size_t k2 = 0; k2 < 4; ++k2) out += i + k2 <= s.size() ? k[(v >> (18 - 6 * k2)) & 63] : '=';
  }
  return out;
}

// A name cannot forge, colour or reorder a line of plain output or of JSON,
// and in JSON two different names never come out the same.
TEST(FlictoolCheck, FileNamesKeptApart) {
  const std::string dir = testing::TempDir() + "kavrel-check-names-" + std::to_string(getpid());
  fs::create_directories(dir);
  const Bytes sound = Sound(flicw::kFli, 16, 4, 2, 3).bytes;
  const std::vector<std::pair<std::string, std::string>> plain = {
      {"a\nb.fli", "a\\nb.fli"},
      {"c\033[31mred.fli", "c\\x1b[31mred.fli"},
      {"back\\slash.fli", "back\\\\slash.fli"},
      {"del\x7f\t.fli", "del\\x7f\\t.fli"},
      {"csi\xc2\x9b.fli", "csi\\xc2\\x9b.fli"},
      {"rlo\xe2\x80\xae.fli", "rlo\\xe2\\x80\\xae.fli"},
      {"lre\xe2\x80\xaa.fli", "lre\\xe2\\x80\\xaa.fli"},
      {"lri\xe2\x81\xa6.fli", "lri\\xe2\\x81\\xa6.fli"},
      {"pdi\xe2\x81\xa9.fli", "pdi\\xe2\\x81\\xa9.fli"},
      {"rlm\xe2\x80\x8f.fli", "rlm\\xe2\\x80\\x8f.fli"},
      {"alm\xd8\x9c.fli", "alm\\xd8\\x9c.fli"},
      {"per mille\xe2\x80\xb0.fli", "per mille\xe2\x80\xb0.fli"},
      {"caf\xc3\xa9.fli", "caf\xc3\xa9.fli"},
      {"latin\xe9.fli", "latin\xe9.fli"},
  };
  std::vector<std::string> args = {FLICTOOL, "check"};
  for (const auto &[name, shown] : plain) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char *>(sound.data()), static_cast<std::streamsize>(sound.size()));
    args.push_back(dir + "/" + name);
  }
  ProcessResult r = RunProcess(args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string expect;
  for (const auto &p : plain) expect += dir + "/" + p.second + ": ok\n";
  EXPECT_EQ(r.out, expect);
  // JSON: "file" as UTF-8 (lossy for other bytes), "file_bytes" the name itself.
  const std::vector<std::string> names = {dir + "/x\xff.fli", dir + "/x\xfe.fli", dir + "/caf\xc3\xa9.fli"};
  for (const std::string &n : names)
    std::ofstream(n, std::ios::binary)
        .write(reinterpret_cast<const char *>(sound.data()), static_cast<std::streamsize>(sound.size()));
  int code = -1;
  std::vector<json> out = CheckJson(names, "2", &code);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].at("file"), out[1].at("file"));
  EXPECT_EQ(out[0].value("file_bytes", ""), Base64(names[0]));
  EXPECT_EQ(out[1].value("file_bytes", ""), Base64(names[1]));
  EXPECT_EQ(out[2].at("file"), names[2]);
  EXPECT_FALSE(out[2].contains("file_bytes")) << out[2].dump();
  // JSON lines: C1 controls and bidirectional controls as \u escapes, which
  // read back as the name; other characters as they are.
  const std::vector<std::pair<std::string, std::string>> in_json = {
      {"csi\xc2\x9b.fli", "csi\\u009b.fli"},   {"nel\xc2\x85.fli", "nel\\u0085.fli"},
      {"rlo\xe2\x80\xae.fli", "rlo\\u202e.fli"}, {"fsi\xe2\x81\xa8.fli", "fsi\\u2068.fli"},
      {"lrm\xe2\x80\x8e.fli", "lrm\\u200e.fli"}, {"alm\xd8\x9c.fli", "alm\\u061c.fli"},
      {"per mille\xe2\x80\xb0.fli", "per mille\xe2\x80\xb0.fli"},
  };
  args = {FLICTOOL, "check", "--json", "-j", "1"};
  for (const auto &[name, shown] : in_json) {
    std::ofstream(dir + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char *>(sound.data()), static_cast<std::streamsize>(sound.size()));
    args.push_back(dir + "/" + name);
  }
  r = RunProcess(args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::istringstream lines(r.out);
  for (const auto &[name, shown] : in_json) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << name;
    EXPECT_EQ(line.rfind("{\"file\":\"" + dir + "/" + shown + "\",", 0), 0u) << line;
    EXPECT_EQ(json::parse(line).at("file"), dir + "/" + name);
  }
  fs::remove_all(dir);
}

}  // namespace
