// SPDX-License-Identifier: MIT
// fuzz_flic_seeds OUT: writes into OUT small animations for the decoder's
// harness. Ones that carry sound chunks: an FLC and an FLI with a chunk
// before every frame, odd chunk sizes, a chunk after the last frame and one
// cut by the end of the file. Hi-colour ones at 15, 16 and 24 bits and an
// FLC of depth 16, with every hi-colour chunk kind, a palette chunk that is
// skipped and a ring frame.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flicwriter.h"

namespace {

using namespace flicw;

File Pictures(uint16_t type) {
  std::vector<Picture> pics;
  std::vector<Palette> pals;
  for (int k = 0; k < 3; ++k) {
    Picture pic(16, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) pic.at(x, y) = uint8_t((x * (k + 1) + y) % 9);
    pics.push_back(pic);
    Palette pal{};
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = {uint8_t(i), uint8_t(40 * k), uint8_t(i / 2)};
    pals.push_back(pal);
  }
  return Encode(type, pics, pals);
}

// An 11 x 7 hi-colour file: frame 1 a palette chunk and `first`, frame 2
// `delta` changing two lines, frame 3 BLACK and a COPY of frame 1's
// picture, and the ring frame `delta` again.
Bytes HiColour(uint16_t type, uint16_t bits, int16_t first, int16_t delta) {
  const int w = 11, h = 7, b = bits == 24 ? 3 : 2;
  auto px = [&](int v) { return Bytes(size_t(b), uint8_t(v)); };
  Bytes copy, brun, bytes;
  for (int y = 0; y < h; ++y) {
    brun.push_back(0);
    bytes.push_back(0);
    for (int x = 0; x < w; x += 2) {
      const int n = x + 2 <= w ? 2 : 1;
      brun.push_back(uint8_t(-n));
      for (int k = 0; k < n; ++k) Append(brun, px(x + k + 16 * y));
    }
    for (int x = 0; x < w + 1; ++x) Append(copy, px(x + 16 * y));  // an odd line's extra pixel too
    bytes.push_back(uint8_t(-w * b));
    for (int x = 0; x < w; ++x) Append(bytes, px(x + 16 * y));
  }
  Bytes lc = {2, 0, 0xFF, 0xFF, 2, 0, 1, 2};  // line 0 skipped; two packets on line 1, one on line 2
  Append(lc, Concat({px(9), px(10), Bytes{2, 0xFD}, px(77), Bytes{1, 0, 0, 0xF9}, px(5)}));
  Bytes image = first == DTA_BRUN ? brun : first == FLI_BYTE_RUN ? bytes : copy;
  File f;
  f.header.type = type;
  f.header.bits_a_pixel = bits;
  f.header.width = uint16_t(w);
  f.header.height = uint16_t(h);
  f.header.frames = 3;
  f.frames = {Frame({Color256({{0, {{16, 32, 48}}}}), Chunk(first, image)}), Frame({Chunk(delta, lc)}),
              Frame({Black(), Chunk(FLI_COPY, copy)}), Frame({Chunk(delta, lc)})};
  return f.Build();
}

bool Write(const std::filesystem::path &path, const Bytes &b) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char *>(b.data()), std::streamsize(b.size()));
  if (f.flush()) return true;
  std::fprintf(stderr, "fuzz_flic_seeds: cannot write %s\n", path.c_str());
  return false;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_flic_seeds OUT\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  Bytes cut = WithSound(Pictures(kFlc), 22050, {147}, 1);
  cut.resize(cut.size() - 100);
  const bool ok = Write(out / "sound.flc", WithSound(Pictures(kFlc), 22050, {220})) &&
                  Write(out / "sound.fli", WithSound(Pictures(kFli), 11025, {147})) &&
                  Write(out / "sound-odd.flc", WithSound(Pictures(kFlc), 8000, {1, 0, 77, 3}, 2)) &&
                  Write(out / "sound-cut.flc", cut) &&
                  Write(out / "hi15.flc", HiColour(FLC_HICOLOR_TYPE, 15, DTA_BRUN, DTA_LC)) &&
                  Write(out / "hi16.flc", HiColour(FLC_HICOLOR_TYPE, 16, FLI_BYTE_RUN, FLC_DELTA)) &&
                  Write(out / "hi24.flc", HiColour(FLC_HICOLOR_TYPE, 24, DTA_COPY, DTA_LC)) &&
                  Write(out / "flc16.flc", HiColour(FLC_TYPE, 16, FLI_BYTE_RUN, FLC_DELTA));
  return ok ? 0 : 1;
}
