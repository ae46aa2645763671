// SPDX-License-Identifier: MIT
// What the unpack and pack tests share: a folder per test, fixtures of
// wandering pictures, files read and written whole, flictool run, its sums, RGB PNGs.
#pragma once
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "flicwriter.h"
#include "out_dir.h"
#include "read_file.h"
#include "run_process.h"
#include "wandering.h"

namespace packtest {

namespace fs = std::filesystem;
using flicw::Next;
using flicw::Palette;
using flicw::Picture;
using flicw::RandomPalette;
using flicw::Wandering;

// Nine frames of 11 x 7 (FLC, no ring frame), four of them showing what the
// frame before shows: 2 is empty, 3 rewrites the same picture, 5 sets the
// colour that 4 set, 8 is a BLACK over black. 9 shows frame 4 again.
inline flicw::Bytes RepeatedFrames() {
  const Picture a = Wandering(11, 7, 1, 6, 21)[0];
  Picture b = a;
  b.at(5, 3) ^= 1;
  const Palette pal = RandomPalette(4);
  const flicw::Bytes colour = flicw::Color256({{3, {{1, 2, 3}}}});
  flicw::File f;
  f.header.type = flicw::kFlc;
  f.header.width = 11;
  f.header.height = 7;
  f.frames = {flicw::Frame({flicw::Color256All(pal), flicw::ByteRun(a)}), flicw::Frame({}),
              flicw::Frame({flicw::ByteRun(a)}),     flicw::Frame({colour}),
              flicw::Frame({colour}),                flicw::Frame({flicw::ByteRun(b)}),
              flicw::Frame({flicw::Black()}),        flicw::Frame({flicw::Black()}),
              flicw::Frame({flicw::ByteRun(a)})};
  f.header.frames = uint16_t(f.frames.size());
  return f.Build();
}

inline void WriteAll(const std::string &path, const std::string &data) { std::ofstream(path, std::ios::binary) << data; }

inline ProcessResult Tool(const std::vector<std::string> &args) {
  std::vector<std::string> argv{FLICTOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

// The picture and palette columns of `flictool sums`.
inline std::string PicturesAndPalettes(const std::string &file) {
  ProcessResult r = RunProcess({FLICTOOL, "sums", file});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::istringstream in(r.out);
  std::string line, out;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string n, pic, pal;
    f >> n >> pic >> pal;
    out += n + " " + pic + " " + pal + "\n";
  }
  return out;
}

// An RGB PNG through libpng's simplified writer.
inline void WriteRgbPng(const std::string &path, int w, int h, const std::vector<uint8_t> &rgb) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = w;
  img.height = h;
  img.format = PNG_FORMAT_RGB;
  ASSERT_NE(png_image_write_to_file(&img, path.c_str(), 0, rgb.data(), 0, nullptr), 0);
}

}  // namespace packtest
