// python-fixtures DIR: the Python tests' own files. palette-at-2.flc changes
// its whole palette at frame 2 (a reader that keeps the first frame's
// palette shows frame 2 in the wrong colours); delays.flc gives frame 2 a
// delay word of its own over the header's 40 ms.
#include <cstdio>
#include <string>
#include <vector>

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
  return 0;
}
