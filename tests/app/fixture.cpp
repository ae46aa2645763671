// SPDX-License-Identifier: MIT
#include "fixture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "flicwriter.h"

namespace fixture {

// Builds small FLI and FLC files in memory, writes them to a temporary folder, and runs test
// bodies in a forked child. Chunk builders such as Palette, Fill and Block give payloads that are
// grouped into frames; FliRecipe turns the frames into a flicw::File, whose Build makes the bytes.
// WriteTemp keeps its folder in file statics, so a child forked after the first call writes into
// the same folder. InChild brings the child's test failures back through a pipe and reports them
// in the parent.
Chunk Palette(const std::function<uint32_t(int)> &rgb) {
  std::vector<flicw::Rgb> colours;
  for (int i = 0; i < 256; i++) {
    uint32_t v = rgb(i);
    colours.push_back({uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  }
  return Chunk{FLI_COLOR_256, flicw::ColorPayload({{0, colours}})};
}

Chunk Fill(uint16_t width, uint16_t height, uint8_t value) {
  return Chunk{FLI_COPY, Bytes(size_t(width) * height, value)};
}

Chunk Block(int x, int y, int w, int h, uint8_t value) {
  Chunk c{FLI_DELTA, {}};
  flicw::Put16(c.payload, uint16_t(y));
  flicw::Put16(c.payload, uint16_t(h));
  for (int row = 0; row < h; row++) {
    c.payload.push_back(1);  // one packet
    c.payload.push_back(uint8_t(x));
    // A negative count means one value repeated, so w = 4 is stored as 0xFC; as a signed byte it
    // limits w to 128.
    c.payload.push_back(uint8_t(-w));  // a run of w
    c.payload.push_back(value);
  }
  return c;
}

namespace {

// The file of Fli() as a recipe: header fields, speed 0, the frames' chunks.
flicw::File FliRecipe(uint16_t width, uint16_t height, uint16_t frameCount, const std::vector<Frame> &frames) {
  flicw::File f;
  f.header.type = FLI_TYPE;
  f.header.frames = frameCount;
  f.header.width = width;
  f.header.height = height;
  f.header.speed = 0;
  for (const Frame &frame : frames) {
    std::vector<Bytes> chunks;
    for (const Chunk &c : frame) chunks.push_back(flicw::Chunk(c.type, c.payload));
    f.frames.push_back(flicw::Frame(chunks));
  }
  return f;
}

}  // namespace

Bytes Fli(uint16_t width, uint16_t height, uint16_t frameCount, const std::vector<Frame> &frames) {
  return FliRecipe(width, height, frameCount, frames).Build();
}

static std::string tempDir;
static pid_t tempOwner = 0;

// Removes the folder when the process that made it ends (a child that the
// program ends with exit() must leave it alone).
static void RemoveTempDir() {
  if (getpid() == tempOwner) std::filesystem::remove_all(tempDir);
}

// The first call makes the folder and records its process as owner; later calls reuse it, and a
// name used before is overwritten.
std::string WriteTemp(const std::string &name, const Bytes &bytes) {
  std::string &dir = tempDir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/kavrel_app_test.XXXXXX";
    dir = mkdtemp(tmpl);
    tempOwner = getpid();
    std::atexit(RemoveTempDir);
  }
  std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), bytes.size());
  return path;
}

// KColour(1) is 0x507090. Up to k = 11 the sum fits in 24 bits; from 12 on it doesn't, and Palette
// keeps just the low 24.
uint32_t KColour(int k) { return uint32_t(k) * 0x102030 + 0x405060; }

Bytes Strips(uint16_t type, int32_t speed, bool emptyFrameFirst) {
  const int w = kStripsW, h = kStripsH;
  std::vector<Frame> frames;
  frames.push_back({Palette(KColour), Block(0, 0, 4, h, 1)});
  for (int k = 2; k <= kStripsN; k++) frames.push_back({Block(4 * (k - 1), 0, 4, h, uint8_t(k))});
  // A full picture, since a delta of strip 1 alone would leave strips 2 to 6 standing.
  Chunk ring = Fill(w, h, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < 4; x++) ring.payload[y * w + x] = 1;
  frames.push_back({ring});
  flicw::File f = FliRecipe(w, h, kStripsN, frames);
  f.header.type = type;
  f.header.speed = speed;
  if (type == FLC_TYPE) {
    f.header.oframe2 = 0;
    if (emptyFrameFirst) f.prefix = flicw::Frame({});  // oframe1 passes over it
  }
  return f.Build();
}

Bytes StripsWithSound() {
  flicw::File f;
  f.header.type = FLC_TYPE;
  const Bytes plain = Strips(FLC_TYPE, 0, false);
  // The frames of the plain file, back to back from its header on.
  for (size_t at = FLI_HEAD_SIZE; at + FLI_FRAME_HEAD_SIZE <= plain.size(); at += Fli_le32(&plain[at]))
    f.frames.push_back(Bytes(plain.begin() + long(at), plain.begin() + long(at + Fli_le32(&plain[at]))));
  Bytes b = flicw::WithSound(f, 22050, {2205}, 1);
  // Takes the plain header from its type field on; the size field before it stays as WithSound
  // wrote it, because the sound makes the file longer.
  std::copy(plain.begin() + FLI_HEAD_AT_TYPE, plain.begin() + FLI_HEAD_SIZE, b.begin() + FLI_HEAD_AT_TYPE);
  return b;
}

// frameCount goes only into the header, so it may differ from framesStored. All four numbers are
// in the name, which keeps variants from overwriting each other.
std::string Counting(uint16_t width, uint16_t height, uint16_t frameCount, int framesStored) {
  std::vector<Frame> frames;
  for (int k = 1; k <= framesStored; k++) {
    Frame f;
    if (k == 1) f.push_back(Palette([](int i) { return KColour(i); }));
    f.push_back(Fill(width, height, uint8_t(k)));
    frames.push_back(f);
  }
  return WriteTemp("count_" + std::to_string(width) + "x" + std::to_string(height) + "_" +
                       std::to_string(frameCount) + "_" + std::to_string(framesStored) + ".fli",
                   Fli(width, height, frameCount, frames));
}

int InChild(const std::function<void()> &body) {
  // Output still buffered at the fork would be copied into the child and printed twice.
  std::fflush(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    testing::TestPartResultArray results;
    {
      testing::ScopedFakeTestPartResultReporter reporter(
          testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
      body();
    }
    std::string out;
    for (int i = 0; i < results.size(); i++) {
      const testing::TestPartResult &r = results.GetTestPartResult(i);
      if (!r.failed()) continue;
      // One record is file, line and message parted by newlines and closed by a NUL, so the
      // message may itself hold newlines.
      out += std::string(r.file_name() ? r.file_name() : "?") + '\n' +
             std::to_string(r.line_number()) + '\n' + r.message() + '\0';
    }
    for (size_t done = 0; done < out.size();) {
      ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    std::fflush(nullptr);
    // Skips the exit handlers inherited from the parent. Failed expectations leave the code at 0;
    // they travel through the pipe alone.
    _exit(0);
  }
  // While the parent held a write end, the read loop below would never see end of file. Reading
  // comes before waitpid, as a child blocked on a full pipe could not exit.
  close(fds[1]);
  std::string in;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) in.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  for (size_t at = 0; at < in.size();) {
    size_t end = in.find('\0', at);
    std::string rec = in.substr(at, end - at);
    at = end == std::string::npos ? in.size() : end + 1;
    size_t a = rec.find('\n'), b = rec.find('\n', a + 1);
    ADD_FAILURE_AT(rec.substr(0, a).c_str(), std::atoi(rec.substr(a + 1, b - a - 1).c_str()))
        << rec.substr(b + 1);
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child killed by signal 11 gives 139.
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace fixture
