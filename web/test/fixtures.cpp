// SPDX-License-Identifier: MIT
// Writes the node test's fixtures into DIR: small files that reach each chunk
// decoder, odd widths, an FLC prefix, a cut file, empty and zero-count frames,
// an FLC whose header gives wide pixels, an FLI with a sound chunk before each
// frame, an FLC with sound chunks and its twin without
// (DIR/play/, played by both decoders), hi-colour files of each kind with
// the pictures their pixels show (DIR/deep/, NAME.rgba: each read's picture
// as RGBA, the ring frame's included), and files the page must refuse
// (DIR/refuse/, NAME.reason holding a word the reason must contain).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "flicwriter.h"
#include "hicolour_file.h"

using namespace flicw;

namespace {

// Each phase changes the whole picture: pixel (0, 0) is 0 in phase 0 and 7 + 1 = 8 in phase 1.
// Values run from phase to phase + 60, so a small phase fits a byte.
Picture Pattern(int w, int h, int phase) {
  Picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.at(x, y) = static_cast<uint8_t>((x * 3 + y * 5 + phase * 7) % 61 + phase);
  return p;
}

// The mask clears the low two bits, so each component is a multiple of 4. The shift moves red
// alone, which wraps every 64 entries.
Palette Ramp(int shift) {
  Palette pal{};
  for (int i = 0; i < 256; ++i)
    pal[i] = {static_cast<uint8_t>((i + shift) * 4 & 0xFC), static_cast<uint8_t>(i & 0xFC),
              static_cast<uint8_t>((255 - i) & 0xFC)};
  return pal;
}

// The halved index makes the palette change on every second picture: five pictures get shifts 0,
// 0, 1, 1, 2.
File Encoded(uint16_t type, int w, int h, int pictures) {
  std::vector<Picture> pics;
  std::vector<Palette> pals;
  for (int i = 0; i < pictures; ++i) {
    pics.push_back(Pattern(w, h, i));
    pals.push_back(Ramp(i / 2));
  }
  return Encode(type, pics, pals);
}

bool Write(const std::string &path, const Bytes &b) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = b.empty() || std::fwrite(b.data(), 1, b.size(), f) == b.size();  // data() may be null
  return std::fclose(f) == 0 && ok;
}

bool Refused(const std::string &path, const Bytes &b, const std::string &word) {
  return Write(path, b) && Write(path + ".reason", Bytes(word.begin(), word.end()));
}

// The size stands in the header alone: the single frame carries no chunks, so even a huge picture
// makes a tiny file.
Bytes HeaderOnly(uint16_t type, uint16_t w, uint16_t h) {
  File f;
  f.header.type = type;
  f.header.width = w;
  f.header.height = h;
  f.header.frames = 1;
  f.frames.push_back(Frame({}));
  return f.Build();
}

// A hi-colour file of each kind beside the pictures it shows.
bool WriteDeep(const std::string &dir) {
  const int w = 13, h = 5, frames = 2;
  for (const hicolour::Kind &kind : hicolour::Kinds()) {
    std::string name = dir + "deep-" + std::to_string(kind.type) + "-depth" + std::to_string(kind.depth) + ".flc";
    Bytes rgba;
    for (int k = 1; k <= frames + 1; ++k)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t c = hicolour::Rgb(kind.depth, x, y, k > frames ? 1 : k);
          rgba.insert(rgba.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255});
        }
    if (!Write(name, hicolour::File(kind.type, kind.bits, kind.depth, w, h, frames)) || !Write(name + ".rgba", rgba))
      return false;
  }
  return true;
}

Bytes HiColourHeaderOnly(uint16_t bits, uint16_t w, uint16_t h) {
  Bytes b = HeaderOnly(kFlc, w, h);
  b[4] = uint8_t(FLC_HICOLOR_TYPE), b[5] = uint8_t(FLC_HICOLOR_TYPE >> 8);
  b[12] = uint8_t(bits);
  return b;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: web-fixtures DIR\n");
    return 2;
  }
  std::error_code ec;
  const std::string play = std::string(argv[1]) + "/play/", refuse = std::string(argv[1]) + "/refuse/";
  const std::string deep = std::string(argv[1]) + "/deep/";
  std::filesystem::create_directories(play, ec);
  std::filesystem::create_directories(deep, ec);
  std::filesystem::create_directories(refuse, ec);
  File odd = Encoded(kFli, 13, 7, 5);
  File prefixed = Encoded(kFlc, 37, 5, 4);
  prefixed.prefix = Bytes(300, 0xF1);
  File chunks;
  chunks.header.type = kFlc;
  chunks.header.frames = 4;
  chunks.header.width = 24;
  chunks.header.height = 9;
  chunks.header.speed = 40;
  chunks.frames = {Frame({Color256All(Ramp(3)), ByteRun(Pattern(24, 9, 1))}),
                   Frame({Black(), Chunk(kPostageStamp, Bytes(20, 7))}),
                   Frame({Copy(Pattern(24, 9, 2))}),
                   RawFrame(16, kFrameType, 0, {}),
                   Frame({ByteRun(Pattern(24, 9, 1))})};
  File zero = Encoded(kFli, 16, 4, 2);
  zero.header.frames = 0;
  Bytes wide = Encoded(kFlc, 24, 9, 2).Build();
  wide[38] = 5;  // aspectx:aspecty 5:6, pixels 6 wide and 5 high
  wide[40] = 6;
  // A file that carries sound (1,470 samples at 22,050 Hz a frame: 1/15 s)
  // and the same file without it.
  File sounded = Encoded(kFlc, 24, 9, 14);  // 13 frames to time without a loop
  sounded.header.speed = 40;
  Bytes cut = Encoded(kFlc, 40, 30, 6).Build();
  cut.resize(cut.size() / 2);
  bool ok = Write(play + "odd.fli", odd.Build()) && Write(play + "prefixed.flc", prefixed.Build()) &&
            Write(play + "chunks.flc", chunks.Build()) && Write(play + "zero.fli", zero.Build()) &&
            Write(play + "cut.flc", cut) && Write(play + "wide-pixels.flc", wide) &&
            Write(play + "sound.fli", WithSound(Encoded(kFli, 16, 8, 6), 22050, {2205})) &&
            Write(play + "with-sound.flc", WithSound(sounded, 22050, {1470}, 1)) &&
            Write(play + "without-sound.flc", sounded.Build()) &&
            Refused(refuse + "wide.flc", HeaderOnly(kFlc, 40000, 2), "large") &&
            Refused(refuse + "area.fli", HeaderOnly(kFli, 8192, 8192), "large") &&
            // 16 Mi pixels play at 8 bits; at 24 their surface and copy pass 80 MiB.
            Refused(refuse + "area24.flc", HiColourHeaderOnly(24, 4096, 4096), "large") &&
            WriteDeep(deep) &&
            Refused(refuse + "text.flc", Bytes(200, 'x'), "FLC") && Refused(refuse + "empty.fli", {}, "FLC");
  if (!ok) {
    std::fprintf(stderr, "web-fixtures: cannot write into %s \n", argv[1]);
    return 1;
  }
  return 0;
}
