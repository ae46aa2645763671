// SPDX-License-Identifier: MIT
// python-fixtures DIR: the Python tests' own files. palette-at-2.flc changes
// its whole palette at frame 2 (a reader that keeps the first frame's
// palette shows frame 2 in the wrong colours); delays.flc gives frame 2 a
// delay word of its own over the header's 40 ms. hi15.flc, hi16.flc,
// hi24.flc and flc-depth16.flc are hi-colour files 13 pixels wide (the
// surface rows 16): a whole picture, a delta that changes a box inside it,
// black, a delta on the black, and the ring frame.
#include <cstdio>
#include <string>
#include <vector>

#include "flic/format.h"
#include "flicwriter.h"

using namespace flicw;

namespace {

Picture Stripes(int w, int h, int phase) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.at(x, y) = static_cast<uint8_t>((x + phase) / 3 % 5 + y % 3 * 5);
  return p;
}

Palette Ramp(bool reversed) {
  Palette pal{};
  for (int i = 0; i < 256; ++i) {
    uint8_t v = static_cast<uint8_t>(reversed ? 255 - i * 16 % 256 : i * 16 % 256);
    pal[i] = {v, static_cast<uint8_t>(reversed ? i * 40 : 255 - i * 40), static_cast<uint8_t>(i * 90)};
  }
  return pal;
}

// A pixel of `bytes` bytes, low byte first, from a value that differs in
// every channel from one place to the next.
void AppendPixel(Bytes &b, int bytes, uint32_t v) {
  for (int k = 0; k < bytes; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

uint32_t Shade(int x, int y, int phase) {
  const uint32_t v = static_cast<uint32_t>(x * 0x2B1 + y * 0x10F3 + phase * 0x5A5A5);
  return v ^ v << 11;
}

// A delta by pixel that skips `skip` lines, then writes `count` pixels from
// column `left` on each of `lines` lines.
Bytes Delta(int bytes, int skip, int lines, int left, int count, int phase) {
  Bytes d = {static_cast<uint8_t>(lines), 0};
  for (int y = 0; y < lines; ++y) {
    if (y == 0) AppendPixel(d, 2, static_cast<uint32_t>(-skip));  // a negative word skips lines
    flicw::Append(d, {1, 0, static_cast<uint8_t>(left), static_cast<uint8_t>(count)});  // one packet
    for (int x = 0; x < count; ++x) AppendPixel(d, bytes, Shade(left + x, skip + y, phase));
  }
  return d;
}

File HiColour(uint16_t type, uint16_t bits) {
  const int w = 13, h = 7, bytes = bits == 24 ? 3 : 2;
  Bytes whole;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w + 1; ++x) AppendPixel(whole, bytes, x < w ? Shade(x, y, 0) : 0);  // rows even
  }
  File f;
  f.header.type = type;
  f.header.bits_a_pixel = bits;
  f.header.width = w;
  f.header.height = h;
  f.header.frames = 4;
  f.header.speed = 50;
  f.frames = {flicw::Frame({flicw::Chunk(DTA_COPY, whole)}), flicw::Frame({flicw::Chunk(DTA_LC, Delta(bytes, 2, 3, 4, 5, 1))}),
              flicw::Frame({flicw::Black()}), flicw::Frame({flicw::Chunk(DTA_LC, Delta(bytes, 5, 2, 9, 4, 2))}),
              flicw::Frame({flicw::Chunk(DTA_COPY, whole)})};
  return f;
}

bool Write(const std::string &path, const Bytes &b) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: python-fixtures DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<Picture> pics = {Stripes(30, 12, 0), Stripes(30, 12, 1), Stripes(30, 12, 2)};
  File palette = Encode(kFlc, pics, {Ramp(false), Ramp(true), Ramp(true)});
  File delays = Encode(kFlc, pics, {Ramp(false), Ramp(false), Ramp(false)});
  delays.header.speed = 40;
  delays.frames[1][8] = 100;  // the delay word of frame 2's header
  if (!Write(dir + "/palette-at-2.flc", palette.Build()) || !Write(dir + "/delays.flc", delays.Build())) {
    std::fprintf(stderr, "python-fixtures: cannot write into %s\n", dir.c_str());
    return 1;
  }
  const struct {
    const char *name;
    uint16_t type, bits;
  } hi[] = {{"hi15.flc", FLC_HICOLOR_TYPE, 15}, {"hi16.flc", FLC_HICOLOR_TYPE, 16}, {"hi24.flc", FLC_HICOLOR_TYPE, 24},
            {"flc-depth16.flc", FLC_TYPE, 16}};
  for (const auto &c : hi) {
    if (!Write(dir + "/" + c.name, HiColour(c.type, c.bits).Build())) {
      std::fprintf(stderr, "python-fixtures: cannot write %s into %s\n", c.name, dir.c_str());
      return 1;
    }
  }
  return 0;
}
