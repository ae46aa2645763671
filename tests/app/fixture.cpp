/*
 * Assembles FLI and FLC animations as bytes in memory, stores them in a temporary folder, and runs
 * test bodies in forked children. The chunk makers fill in payloads alone; Fli wraps them in
 * chunk, frame and file headers, and Strips and Counting build whole animations on top. The
 * folder's path and owner are process-wide and inherited across a fork, so a child writes into its
 * parent's folder if one exists already, else makes its own.
 */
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

namespace fixture {
namespace {

// Low byte first, as the format stores its numbers; bits above 16 are dropped.
void Put16(Bytes *b, unsigned v) {
  b->push_back(uint8_t(v));
  b->push_back(uint8_t(v >> 8));
}
void Put32(Bytes *b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

}  // namespace

Chunk Palette(const std::function<uint32_t(int)> &rgb) {
  Chunk c{4, {}};
  Put16(&c.payload, 1);
  c.payload.push_back(0);  // skip
  c.payload.push_back(0);  // 256 colours
  for (int i = 0; i < 256; i++) {
    uint32_t v = rgb(i);
    c.payload.push_back(uint8_t(v >> 16));
    c.payload.push_back(uint8_t(v >> 8));
    c.payload.push_back(uint8_t(v));
  }
  return c;
}

Chunk Fill(uint16_t width, uint16_t height, uint8_t value) {
  return Chunk{16, Bytes(size_t(width) * height, value)};
}

Chunk Block(int x, int y, int w, int h, uint8_t value) {
  Chunk c{12, {}};
  Put16(&c.payload, y);
  Put16(&c.payload, h);
  for (int row = 0; row < h; row++) {
    c.payload.push_back(1);  // one packet
    c.payload.push_back(uint8_t(x));
    // A negative count means one value repeated: w = 4 gives 0xFC, read as -4. The signed byte
    // limits w to 128.
    c.payload.push_back(uint8_t(-w));  // a run of w
    c.payload.push_back(value);
  }
  return c;
}

Bytes Fli(uint16_t width, uint16_t height, uint16_t frameCount, const std::vector<Frame> &frames) {
  Bytes body;
  for (const Frame &f : frames) {
    Bytes chunks;
    for (const Chunk &c : f) {
      // Sizes count their own header, 6 bytes here and 16 for a frame: a Fill of 8 x 4 gives 38.
      Put32(&chunks, uint32_t(6 + c.payload.size()));
      Put16(&chunks, uint16_t(c.type));
      chunks.insert(chunks.end(), c.payload.begin(), c.payload.end());
    }
    Put32(&body, uint32_t(16 + chunks.size()));
    Put16(&body, 0xF1FA);
    Put16(&body, unsigned(f.size()));
    body.insert(body.end(), 8, 0);
    body.insert(body.end(), chunks.begin(), chunks.end());
  }
  Bytes file;
  Put32(&file, uint32_t(128 + body.size()));
  Put16(&file, 0xAF11);
  Put16(&file, frameCount);
  Put16(&file, width);
  Put16(&file, height);
  Put16(&file, 8);
  // The fields above take 14 bytes; the rest stays 0 for callers to patch by offset, as Strips
  // does at 16 and 80.
  file.resize(128, 0);
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

static std::string tempDir;
static pid_t tempOwner = 0;

// Removes the folder when the process that made it ends (a child that the
// program ends with exit() must leave it alone).
static void RemoveTempDir() {
  if (getpid() == tempOwner) std::filesystem::remove_all(tempDir);
}

std::string WriteTemp(const std::string &name, const Bytes &bytes) {
  std::string &dir = tempDir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/kavrel_app_test.XXXXXX";
    dir = mkdtemp(tmpl);
    // Children inherit the exit handler too, so the creator's pid is what tells them apart.
    tempOwner = getpid();
    std::atexit(RemoveTempDir);
  }
  std::string path = dir + "/" + name;
  std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), bytes.size());
  return path;
}

// The sum fits 24 bits up to k = 11 (0xF1B270); from 12 on Palette drops the top byte, so shown
// pixels no longer equal this value.
uint32_t KColour(int k) { return uint32_t(k) * 0x102030 + 0x405060; }

Bytes Strips(uint16_t type, int32_t speed, bool emptyFrameFirst) {
  const int w = kStripsW, h = kStripsH;
  std::vector<Frame> frames;
  frames.push_back({Palette(KColour), Block(0, 0, 4, h, 1)});
  for (int k = 2; k <= kStripsN; k++) frames.push_back({Block(4 * (k - 1), 0, 4, h, uint8_t(k))});
  // A full copy, so the ring frame looks like frame 1 whatever was on the surface before.
  Chunk ring = Fill(w, h, 0);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < 4; x++) ring.payload[y * w + x] = 1;
  frames.push_back({ring});
  Bytes b = Fli(w, h, kStripsN, frames);
  // Shifting as unsigned keeps the bits of negative speeds: -40 is stored as D8 FF FF FF.
  for (int i = 0; i < 4; i++) b[16 + i] = uint8_t(uint32_t(speed) >> (8 * i));
  if (type == 0xAF12) {
    b[4] = 0x12, b[5] = 0xAF;
    b[80] = 128;  // oframe1
    if (emptyFrameFirst) {
      const uint8_t empty[16] = {16, 0, 0, 0, 0xFA, 0xF1};
      b.insert(b.begin() + 128, empty, empty + 16);
      b[80] = 128 + 16;
    }
  }
  return b;
}

std::string Counting(uint16_t width, uint16_t height, uint16_t frameCount, int framesStored) {
  std::vector<Frame> frames;
  for (int k = 1; k <= framesStored; k++) {
    Frame f;
    if (k == 1) f.push_back(Palette([](int i) { return KColour(i); }));
    f.push_back(Fill(width, height, uint8_t(k)));
    frames.push_back(f);
  }
  // All four parameters are in the name, so different animations don't overwrite each other in the
  // shared folder.
  return WriteTemp("count_" + std::to_string(width) + "x" + std::to_string(height) + "_" +
                       std::to_string(frameCount) + "_" + std::to_string(framesStored) + ".fli",
                   Fli(width, height, frameCount, frames));
}

int InChild(const std::function<void()> &body) {
  // Otherwise text still buffered here would be copied into the child and printed twice.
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
      // Messages may hold line breaks, so a NUL ends each record. Records are sent only once body
      // returns: if it exits or crashes, only the exit status tells.
      out += std::string(r.file_name() ? r.file_name() : "?") + '\n' +
             std::to_string(r.line_number()) + '\n' + r.message() + '\0';
    }
    for (size_t done = 0; done < out.size();) {
      ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    std::fflush(nullptr);
    // Skips the exit handlers inherited from the parent; it doesn't flush stdio either, hence the
    // flush before.
    _exit(0);
  }
  // While this end stays open the read below would never see the end of the data.
  close(fds[1]);
  std::string in;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) in.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  // Waiting before the pipe is drained could deadlock, with the child blocked on a full pipe.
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
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

}  // namespace fixture
