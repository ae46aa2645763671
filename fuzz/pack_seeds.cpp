// SPDX-License-Identifier: MIT
// fuzz_pack_seeds OUT [UNPACKED [GIF...]]: writes the pack harness's seeds
// into OUT, each its first byte (see fuzz_pack.cpp) and a file: small GIFs,
// PNGs and flic.json files made here, and, when given, the frames and
// flic.json of a folder that unpack wrote (flic.json cut to the harness's two
// fixed 8 x 4 frames) and the GIFs named.
#include <gif_lib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gifwriter.h"
#include "pack_png.h"

namespace {

namespace fs = std::filesystem;

enum : uint8_t { kGif = 0, kPng = 1, kJson = 2, kJsonRing = 3, kFli = 4, kQuantize = 8, kSpeed = 16 };

std::string ReadAll(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool Seed(const fs::path &out, const std::string &name, uint8_t how, const std::string &bytes) {
  std::ofstream f(out / name, std::ios::binary | std::ios::trunc);
  f.put(char(how));
  f.write(bytes.data(), std::streamsize(bytes.size()));
  if (f.flush()) return true;
  std::fprintf(stderr, "fuzz_pack_seeds: cannot write %s\n", (out / name).c_str());
  return false;
}

// A table of `n` colours (up to 256), each unlike the others and those of
// another salt (0 to 2), in steps of 4 so that an FLI holds them.
std::vector<GifColorType> Colours(int n, int salt) {
  std::vector<GifColorType> c;
  for (int i = 0; i < n; ++i)
    c.push_back({uint8_t(4 * (i % 64)), uint8_t(4 * (i / 64) + 16 * salt), uint8_t(252 - 4 * (i % 64))});
  return c;
}

bool Gifs(const fs::path &out) {
  const fs::path tmp = out / "gif.tmp";
  // Disposal none, to the previous picture and to the background; a local
  // table, transparency and interlace. (The local table comes last: giflib
  // drops, without freeing, the copy of one that an image without one follows.)
  const std::vector<GifImage> small{
      {0, 0, 4, 3, {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2}, DISPOSAL_UNSPECIFIED, NO_TRANSPARENT_COLOR, 10, false, {}},
      {0, 0, 4, 3, {3, 3, 2, 2, 1, 1, 0, 0, 1, 2, 3, 0}, DISPOSE_PREVIOUS, 2, 20, true, {}},
      {2, 0, 2, 3, {1, 2, 3, 1, 2, 3}, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 20, false, {}},
      {1, 1, 2, 2, {0, 1, 2, 3}, DISPOSE_BACKGROUND, 0, 0, false, Colours(4, 9)}};
  // Two 256-colour local tables side by side: 512 colours on the canvas.
  std::vector<uint8_t> ramp(256);
  for (int i = 0; i < 256; ++i) ramp[size_t(i)] = uint8_t(i);
  const std::vector<GifImage> many{{0, 0, 16, 16, ramp, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 5, false, Colours(256, 1)},
                                   {16, 0, 16, 16, ramp, DISPOSE_DO_NOT, NO_TRANSPARENT_COLOR, 5, false, Colours(256, 2)}};
  if (!WriteGif(tmp.string(), 4, 3, Colours(4, 0), small)) return false;
  const std::string a = ReadAll(tmp);
  if (!WriteGif(tmp.string(), 32, 16, Colours(2, 0), many)) return false;
  const std::string b = ReadAll(tmp);
  fs::remove(tmp);
  return Seed(out, "gif-disposal", kGif, a) && Seed(out, "gif-disposal-fli", kGif | kFli | kSpeed, a) &&
         Seed(out, "gif-512-colours", kGif | kQuantize, b);
}

bool Pngs(const fs::path &out) {
  const fs::path tmp = out / "png.tmp";
  PngSpec indexed{5, 3, 3, 4, false, {0x01, 0x23, 0x40, 0x12, 0x34, 0x00, 0x43, 0x21, 0x00}, {}};
  for (int i = 0; i < 5; ++i) indexed.palette.push_back({uint8_t(i * 4), uint8_t(i * 8), uint8_t(i * 12)});
  PngSpec rgb{20, 20, 2, 8, false, {}, {}};  // 400 colours
  for (int i = 0; i < 400; ++i) rgb.samples.insert(rgb.samples.end(), {uint8_t(i), uint8_t(i >> 8), 7});
  PngSpec greyAlpha{7, 5, 4, 16, true, std::vector<uint8_t>(7 * 5 * 4), {}};
  for (size_t i = 0; i < greyAlpha.samples.size(); ++i) greyAlpha.samples[i] = uint8_t(i * 37);
  const struct { const char *name; uint8_t how; const PngSpec &spec; } pngs[] = {
      {"png-indexed", kPng, indexed}, {"png-rgb-400", kPng | kQuantize, rgb}, {"png-grey-alpha", kPng | kFli, greyAlpha}};
  for (const auto &p : pngs)
    if (!WritePngFile(tmp, p.spec) || !Seed(out, p.name, p.how, ReadAll(tmp))) return false;
  fs::remove(tmp);
  return true;
}

bool Jsons(const fs::path &out) {
  nlohmann::ordered_json j = {
      {"type", "FLC"}, {"frames", 2}, {"width", kFixedWidth}, {"height", kFixedHeight}, {"depth", 8},
      {"flags", 3}, {"speed", 50}, {"speed_ms", 50}, {"created", 1}, {"creator", 2}, {"updated", 3},
      {"updater", 4}, {"aspectx", 1}, {"aspecty", 1}, {"reserved1", "0102"},
      {"reserved2", std::string(76, 'a')}, {"reserved3", std::string(80, '0')}, {"prefix", "AAECAw=="},
      {"palette_chunk", "COLOR_64"}, {"ring_frame", true},
      {"frame_list",
       {{{"delay", 0}, {"palette_changed", true}, {"skipped", {{{"at", 0}, {"type", 18}, {"data", "AQID"}}}}},
        {{"delay", 90}, {"palette_changed", false}, {"skipped", {{{"at", 2}, {"type", 18}, {"data", ""}}}}}}}};
  nlohmann::ordered_json fli = j;
  fli["type"] = "FLI";
  fli["speed"] = 4;
  fli["ring_frame"] = false;
  return Seed(out, "json-full", kJson, j.dump(1)) && Seed(out, "json-ring", kJsonRing, j.dump()) &&
         Seed(out, "json-fli", kJson | kFli, fli.dump(1)) && Seed(out, "json-empty", kJson | kSpeed, "{}");
}

// The first two frames of an unpacked folder, and its flic.json made to
// describe the harness's two frames.
bool Unpacked(const fs::path &out, const fs::path &dir) {
  for (const char *frame : {"frame-0001.png", "frame-0002.png"})
    if (fs::exists(dir / frame) && !Seed(out, std::string("unpacked-") + frame, kPng, ReadAll(dir / frame)))
      return false;
  auto j = nlohmann::ordered_json::parse(ReadAll(dir / "flic.json"), nullptr, false);
  if (!j.is_object()) {
    std::fprintf(stderr, "fuzz_pack_seeds: %s/flic.json is not a JSON object\n", dir.c_str());
    return false;
  }
  j["frames"] = 2;
  j["width"] = kFixedWidth;
  j["height"] = kFixedHeight;
  if (j.contains("frame_list") && j["frame_list"].is_array() && j["frame_list"].size() > 2)
    j["frame_list"].erase(j["frame_list"].begin() + 2, j["frame_list"].end());
  return Seed(out, "unpacked-flic.json", kJson, j.dump(2)) && Seed(out, "unpacked-flic.json-ring", kJsonRing, j.dump());
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_pack_seeds OUT [UNPACKED [GIF...]]\n");
    return 2;
  }
  const fs::path out = argv[1];
  std::error_code ec;
  fs::create_directories(out, ec);
  bool ok = Gifs(out) && Pngs(out) && Jsons(out);
  if (ok && argc > 2) ok = Unpacked(out, argv[2]);
  for (int i = 3; ok && i < argc; ++i) ok = Seed(out, "gif-" + fs::path(argv[i]).filename().string(), kGif, ReadAll(argv[i]));
  return ok ? 0 : 1;
}
