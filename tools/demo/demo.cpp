#include "demo.h"

#include <cmath>

namespace demo {
namespace {

using flicw::Bytes;
using flicw::Palette;
using flicw::Picture;
using flicw::Rgb;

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

// Builds a file from the pictures: frame 1 carries the palette and a
// BYTE_RUN; each later frame the palette changes and a delta, or a full
// copy where copyAt says; the ring frame leads back to the first picture.
Animation Assemble(uint16_t type, int w, int h, const std::vector<Picture> &pics,
                   const std::vector<Palette> &pals, const std::vector<bool> &copyAt,
                   const std::vector<bool> &blackAt) {
  bool flc = type == flicw::kFlc;
  int16_t colourType = flc ? flicw::kColor256 : flicw::kColor64;
  Animation a;
  a.file.header.type = type;
  a.file.header.width = uint16_t(w);
  a.file.header.height = uint16_t(h);
  a.file.header.frames = uint16_t(pics.size());
  a.file.header.speed = flc ? 70 : 4;
  a.file.frames.push_back(flicw::Frame(
      {flc ? flicw::Color256All(pals[0]) : flicw::Color64All(pals[0]), flicw::ByteRun(pics[0])}));
  auto step = [&](size_t from, size_t to) {
    std::vector<Bytes> chunks;
    Bytes colours = flicw::ColorDelta(colourType, pals[from], pals[to]);
    if (!colours.empty()) chunks.push_back(colours);
    if (blackAt[to]) {
      chunks.push_back(flicw::Black());
    } else if (copyAt[to]) {
      chunks.push_back(flicw::Copy(pics[to]));
    } else {
      Bytes d = flc ? flicw::DeltaFlc(pics[from], pics[to]) : flicw::DeltaFli(pics[from], pics[to]);
      if (!d.empty()) chunks.push_back(d);
    }
    return flicw::Frame(chunks);
  };
  for (size_t i = 1; i < pics.size(); ++i) a.file.frames.push_back(step(i - 1, i));
  a.file.frames.push_back(step(pics.size() - 1, 0));
  a.pictures = pics;
  a.pictures.push_back(pics[0]);
  a.palettes = pals;
  a.palettes.push_back(pals[0]);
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
  return Assemble(flicw::kFlc, w, h, pics, pals, copyAt, blackAt);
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
  return Assemble(flicw::kFli, w, h, pics, pals, copyAt, blackAt);
}

}  // namespace demo
