// fuzz_flic_seeds OUT: writes into OUT small animations that carry sound
// chunks, for the decoder's harness: an FLC and an FLI with a chunk before
// every frame, odd chunk sizes, a chunk after the last frame and one cut by
// the end of the file.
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
                  Write(out / "sound-cut.flc", cut);
  return ok ? 0 : 1;
}
