// SPDX-License-Identifier: MIT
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

// A 32 x 16 animation of 6 frames and the ring frame: frame k paints strip k
// (columns 4(k-1) to 4k-1) in colour k (KColour) over the frame before,
// frame 1 on the cleared surface, so each picture depends on every one
// before it; the ring frame shows frame 1 again. `speed` is the header's.
// An FLC (type 0xAF12) has, when `emptyFrameFirst`, an empty frame before
// its first one for oframe1 to pass over; else oframe1 is 128.
constexpr int kStripsW = 32, kStripsH = 16, kStripsN = 6;
Bytes Strips(uint16_t type, int32_t speed, bool emptyFrameFirst);
// The same FLC with a sound chunk of 2,205 samples at 22,050 Hz before each
// frame (the ring frame too) and one after the last: a file that carries sound.
Bytes StripsWithSound();

// Runs body in a forked child. GoogleTest failures inside it are reported in
// this process; returns the child's exit code, or 128 + signal.
int InChild(const std::function<void()> &body);

}  // namespace fixture
