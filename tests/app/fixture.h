// Small FLI files built in code for the application tests, and the child
// process in which each run of WinMain happens (the program's globals and
// the window procedure's static flag live for the whole process).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fixture {

typedef std::vector<uint8_t> Bytes;

struct Chunk {
  int16_t type;
  Bytes payload;
};
typedef std::vector<Chunk> Frame;

// COLOR_256 setting all 256 entries; rgb(i) gives entry i as 0xRRGGBB.
Chunk Palette(const std::function<uint32_t(int)> &rgb);
// FLI_COPY of a width x height picture, every pixel `value`.
Chunk Fill(uint16_t width, uint16_t height, uint8_t value);
// DELTA_FLI writing `value` into the rectangle (x, y, w, h).
Chunk Block(int x, int y, int w, int h, uint8_t value);

// An FLI file (type 0xAF11) with the given header fields and frames.
Bytes Fli(uint16_t width, uint16_t height, uint16_t frameCount, const std::vector<Frame> &frames);

// Writes bytes into a fresh file under the test's temporary folder.
std::string WriteTemp(const std::string &name, const Bytes &bytes);

// A file whose frame k (1-based) fills the picture with index k; entry k of
// the palette (set in frame 1) is KColour(k).
std::string Counting(uint16_t width, uint16_t height, uint16_t frameCount, int framesStored);
uint32_t KColour(int k);

// Runs body in a forked child. GoogleTest failures inside it are reported in
// this process; returns the child's exit code, or 128 + signal.
int InChild(const std::function<void()> &body);

}  // namespace fixture
