// SPDX-License-Identifier: MIT
#include "demo.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace demo {
namespace {

// width x height colour indices, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  Picture(int w, int h, uint8_t fill = 0) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
  uint8_t &at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  uint8_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};
using Palette = std::array<Rgb, 256>;

constexpr double kPi = 3.14159265358979323846;

// Colours 0..15 are fixed; 16..255 belong to the background.
enum : uint8_t { kBlack = 0, kWhite, kYellow, kBlue, kNavy, kGrey, kMoon, kStar };
constexpr int kFirstRamp = 16, kRampSize = 240;

void FixedColours(Palette &p) {
  p[kBlack] = {0, 0, 0};
  p[kWhite] = {252, 252, 252};
  p[kYellow] = {252, 216, 0};
  p[kBlue] = {24, 72, 220};
  p[kNavy] = {8, 16, 64};
  p[kGrey] = {128, 128, 128};
  p[kMoon] = {240, 236, 200};
  p[kStar] = {200, 220, 252};
}

uint8_t Channel(double v) { return uint8_t(std::lround(127.5 + 124.5 * std::sin(v))); }

// A rainbow over the ramp, turned by `phase` entries: palette cycling.
Palette RainbowPalette(int phase) {
  Palette p{};
  FixedColours(p);
  for (int i = 0; i < kRampSize; ++i) {
    double a = 2 * kPi * ((i + phase) % kRampSize) / kRampSize;
    p[kFirstRamp + i] = {Channel(a), Channel(a + 2 * kPi / 3), Channel(a + 4 * kPi / 3)};
  }
  return p;
}

Picture Plasma(int w, int h) {
  Picture pic(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double v = std::sin(x / 23.0) + std::sin(y / 17.0) + std::sin((x + y) / 31.0) +
                 std::sin(std::hypot(x - w / 2.0, y - h / 2.0) / 13.0);
      pic.at(x, y) = uint8_t(kFirstRamp + int((v + 4) / 8 * (kRampSize - 1)));
    }
  return pic;
}

Picture Rings(int w, int h) {
  Picture pic(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      pic.at(x, y) = uint8_t(kFirstRamp + int(std::hypot(x - w / 2.0, y - h / 2.0) * 3) % kRampSize);
  return pic;
}

// A ball with yellow and blue stripes turned by `spin`, clipped to the picture.
void Ball(Picture &pic, int cx, int cy, int r, int spin) {
  for (int y = cy - r; y <= cy + r; ++y)
    for (int x = cx - r; x <= cx + r; ++x) {
      if (x < 0 || y < 0 || x >= pic.width || y >= pic.height) continue;
      int dx = x - cx, dy = y - cy;
      if (dx * dx + dy * dy > r * r) continue;
      pic.at(x, y) = ((dx + dy + spin + 4 * r) / 5) % 2 ? kYellow : kBlue;
    }
}

// The colours change every frame, and in Actual mode only the area a frame
// writes is painted again: so each frame also nudges the first and the last
// pixel by one colour, which makes it write across the whole picture (with
// an odd width, the last pixel goes in DELTA_FLC's last-pixel word).
void Corners(Picture &pic, int n) {
  for (uint8_t *p : {&pic.at(0, 0), &pic.at(pic.width - 1, pic.height - 1)})
    if (n % 2) *p = *p == kBlack ? uint8_t(kNavy) : *p == kNavy ? uint8_t(kBlack) : uint8_t(*p ^ 1);
}

// Bounces v between 0 and limit, starting at start with step speed.
int Bounce(int start, int speed, int n, int limit) {
  int p = (start + speed * n) % (2 * limit);
  return p <= limit ? p : 2 * limit - p;
}

// The picture and palette as the writer and the player hold them.
IndexedFrame Shown(const Picture &pic, const Palette &pal) {
  IndexedFrame f;
  f.pixels = pic.pixels;
  for (size_t i = 0; i < 256; ++i) f.rgb[3 * i] = pal[i].r, f.rgb[3 * i + 1] = pal[i].g, f.rgb[3 * i + 2] = pal[i].b;
  return f;
}

// The chunks of frame `to` after `from`: the palette changes, then BLACK,
// a FLI_COPY or a delta (none when the picture stays). False when an
// encoder refuses.
bool StepChunks(bool flc, int w, int h, const IndexedFrame &from, const IndexedFrame &to, bool copy, bool black,
                std::vector<Bytes> &chunks) {
  chunks.assign(2, {});
  int bad = -1;
  bool ok = PaletteChunk(from.rgb.data(), to.rgb.data(), flc ? FLI_COLOR_256 : FLI_COLOR_64, chunks[0], &bad);
  if (black) {
    BlackChunk(chunks[1]);
  } else if (copy) {
    CopyChunk(to.pixels.data(), w, h, chunks[1]);
  } else if (from.pixels != to.pixels) {
    ok = ok && (flc ? DeltaFlcChunk(from.pixels.data(), to.pixels.data(), w, h, chunks[1])
                    : DeltaFliChunk(from.pixels.data(), to.pixels.data(), w, h, chunks[1]));
  }
  chunks.erase(std::remove_if(chunks.begin(), chunks.end(), [](const Bytes &c) { return c.empty(); }), chunks.end());
  return ok;
}

// Builds a file from the pictures: frame 1 carries the palette and a
// BYTE_RUN; each later frame the palette changes and a delta, or a full
// copy or black where copyAt or blackAt say; the ring frame leads back to
// the first picture.
Animation Assemble(bool flc, int w, int h, const std::vector<Picture> &pics, const std::vector<Palette> &pals,
                   const std::vector<bool> &copyAt, const std::vector<bool> &blackAt) {
  Animation a;
  a.width = uint16_t(w);
  a.height = uint16_t(h);
  a.frames = uint16_t(pics.size());
  for (size_t i = 0; i < pics.size(); ++i) a.shown.push_back(Shown(pics[i], pals[i]));
  a.shown.push_back(a.shown[0]);
  Fli_head head{};
  head.type = flc ? FLC_TYPE : FLI_TYPE;
  head.frame_count = a.frames;
  head.width = a.width;
  head.height = a.height;
  head.bits_a_pixel = 8;
  head.speed = flc ? 70 : 4;
  PutFileHead(a.file, head);
  std::vector<Bytes> chunks(2);
  int bad = -1;
  bool ok = WholePaletteChunk(a.shown[0].rgb.data(), flc ? FLI_COLOR_256 : FLI_COLOR_64, chunks[0], &bad) &&
            ByteRunChunk(a.shown[0].pixels.data(), w, h, chunks[1]);
  AppendFrame(a.file, chunks, 0);
  if (flc) head.oframe2 = int32_t(a.file.size());
  for (size_t i = 1; i < a.shown.size() && ok; ++i) {
    const size_t at = i < pics.size() ? i : 0;
    ok = StepChunks(flc, w, h, a.shown[i - 1], a.shown[i], copyAt[at], blackAt[at], chunks);
    AppendFrame(a.file, chunks, 0);
  }
  if (flc) head.oframe1 = FLI_HEAD_SIZE;
  head.size = int32_t(a.file.size());
  PutFileHead(a.file, head);
  if (!ok) a.file.clear();
  return a;
}

}  // namespace

Animation MakeFlc() {
  constexpr int w = 321, h = 201, frames = 96, copyFrame = 48, r = 22;
  Picture plasma = Plasma(w, h), rings = Rings(w, h);
  std::vector<Picture> pics;
  std::vector<Palette> pals;
  std::vector<bool> copyAt(frames, false), blackAt(frames, false);
  for (int n = 0; n < frames; ++n) {
    // The ball meets all four edges, the odd last column included.
    Picture pic = n < copyFrame ? plasma : rings;
    Ball(pic, Bounce(r, 9, n, w - 1 - r) , Bounce(40, 7, n, h - 1 - r), r, n);
    Corners(pic, n);
    pics.push_back(pic);
    // The plasma's colours cycle; the rings' stand still for a while.
    pals.push_back(RainbowPalette(n < copyFrame || n > copyFrame + 16 ? 5 * n : 5 * copyFrame));
  }
  copyAt[copyFrame] = true;  // the change of scene is one whole picture
  return Assemble(true, w, h, pics, pals, copyAt, blackAt);
}

namespace {

// A night sky over hills: COLOR_64 colours are multiples of 4.
Palette NightPalette(double dusk) {  // 1: dusk, 0: night
  Palette p{};
  FixedColours(p);
  for (int i = 0; i < kRampSize; ++i) {
    double t = double(i) / (kRampSize - 1);  // 0 at the top of the sky
    auto q = [](double v) { return uint8_t(std::min(63L, std::lround(v * 63)) * 4); };
    p[kFirstRamp + i] = {q((0.05 + 0.85 * t) * dusk + 0.02), q((0.05 + 0.35 * t) * dusk + 0.03),
                         q(0.25 + 0.35 * (1 - t) * (1 - dusk) + 0.2 * t * dusk)};
  }
  return p;
}

Picture Landscape(int w, int h) {
  Picture pic(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pic.at(x, y) = uint8_t(kFirstRamp + y * (kRampSize - 1) / (h - 1));
  for (int x = 0; x < w; ++x) {
    int top = int(150 + 18 * std::sin(x / 37.0) + 9 * std::sin(x / 11.0 + 1));
    for (int y = top; y < h; ++y) pic.at(x, y) = y - top < 3 ? kGrey : kNavy;
  }
  for (int s = 0; s < 60; ++s) pic.at((s * 97 + 13) % w, (s * 53 + 7) % 120) = kStar;
  return pic;
}

}  // namespace

Animation MakeFli() {
  constexpr int w = 320, h = 200, frames = 64, blackFrame = 44, moonR = 16;
  Picture land = Landscape(w, h);
  std::vector<Picture> pics;
  std::vector<Palette> pals;
  std::vector<bool> copyAt(frames, false), blackAt(frames, false);
  for (int n = 0; n < frames; ++n) {
    Picture pic = land;
    if (n == blackFrame) {
      pic = Picture(w, h, 0);  // the black-out
    } else {
      int mx = 40 + 3 * n, my = 170 - 2 * n;  // the moon rises behind the hills
      for (int y = my - moonR; y <= my + moonR; ++y)
        for (int x = mx - moonR; x <= mx + moonR; ++x)
          if (y >= 0 && y < h && x >= 0 && x < w &&
              (x - mx) * (x - mx) + (y - my) * (y - my) <= moonR * moonR &&
              land.at(x, y) != kNavy && land.at(x, y) != kGrey)
            pic.at(x, y) = kMoon;
      if (n > blackFrame) {  // a shooting star with a short tail
        for (int t = 0; t < 12; ++t) {
          int x = 300 - 12 * (n - blackFrame) + t * 2, y = 20 + 4 * (n - blackFrame) - t;
          if (x >= 0 && x < w && y >= 0 && y < h) pic.at(x, y) = t < 3 ? kWhite : kStar;
        }
      }
    }
    Corners(pic, n);
    pics.push_back(pic);
    pals.push_back(NightPalette(std::max(0.0, 1.0 - n / 40.0)));
  }
  blackAt[blackFrame] = true;
  return Assemble(false, w, h, pics, pals, copyAt, blackAt);
}

}  // namespace demo
