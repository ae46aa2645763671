// SPDX-License-Identifier: MIT
#include "probe.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "flicwriter.h"
#include "samples.h"

namespace probe {

// Runs the real WinMain on the headless backend and turns what it leaves behind into values a test
// can compare. Play puts the program's own path before the words given, often a path from Sample,
// and returns a Run that SizeMessages and ExpectOneError examine. Inspect and SurfaceColour
// instead read the live surface through the globals hDIBInfo and fh, so they depend on the state
// WinMain has reached when they are called. ReadSums and EmptyWindow supply expected values.
std::string Self() {
  char buf[4096];
  // readlink adds no terminating zero, so the string is built from the returned length; a failure
  // (-1) gives an empty string.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return std::string(buf, n > 0 ? size_t(n) : 0);
}

namespace {

// 320 x 200, twelve frames: a block moving over a ramp, one colour changing.
flicw::Bytes StandInFile(uint16_t type) {
  std::vector<flicw::Picture> pics;
  std::vector<flicw::Palette> pals;
  for (int n = 0; n < 12; n++) {
    flicw::Picture pic(320, 200);
    for (int y = 0; y < 200; y++)
      for (int x = 0; x < 320; x++) pic.at(x, y) = uint8_t(1 + (x + y) / 4 % 64);
    for (int y = 60; y < 100; y++)
      for (int x = 20 * n; x < 20 * n + 40; x++) pic.at(x, y) = 100;
    flicw::Palette pal{};
    for (int i = 0; i < 256; i++) pal[i] = {uint8_t(i / 4 * 4), uint8_t(252 - i / 4 * 4), 128};
    // The ramp uses only indices 1 to 64, so changing entry 100 recolours the block alone, from
    // green 0 in the first frame to 220 in the twelfth.
    pal[100] = {252, uint8_t(20 * n), 0};  // multiples of 4: an FLI keeps them exactly
    pics.push_back(pic);
    pals.push_back(pal);
  }
  return flicw::Encode(type, pics, pals).Build();
}

}  // namespace

// The tests that only need a 320 x 200 animation of the sample's kind run on
// a clone without the samples too, on a stand-in of the same name kept in the
// build folder. Each process writes it once, whole, and renames it into
// place, so tests running side by side never read half a file.
std::string Sample(const std::string &name) {
  if (samples::Missing().empty() || (name != "a.fli" && name != "2422.flc"))
    return samples::kShared + "/samples/" + name;
  std::error_code ec;
  std::string dir = std::string(KAVREL_BUILD_DIR) + "/sample-stand-ins";
  std::string path = dir + "/" + name;
  static std::set<std::string> written;
  // insert reports true only for a name's first call in this process; later calls just return the
  // path.
  if (written.insert(name).second) {
    std::printf("no %s/samples: a stand-in %s is written\n", samples::kShared.c_str(), name.c_str());
    std::filesystem::create_directories(dir, ec);
    flicw::Bytes bytes = StandInFile(name == "a.fli" ? flicw::kFli : flicw::kFlc);
    std::string part = path + "." + std::to_string(getpid());
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the rename.
    std::ofstream(part, std::ios::binary).write((const char *)bytes.data(), std::streamsize(bytes.size()));
    std::filesystem::rename(part, path, ec);
  }
  return path;
}

Run Play(const std::vector<std::string> &args, const Script &script,
         const host::headless::Options &options) {
  std::vector<std::string> argv = {Self()};
  argv.insert(argv.end(), args.begin(), args.end());
  return host::headless::RunWinMain(argv, &resources, WinMain, script, options);
}

uint32_t SurfaceColour(int i) {
  const BYTE *bits = (const BYTE *)GlobalLock(hDIBInfo);
  const RGBQUAD *q = (const RGBQUAD *)(bits + 40) + i;
  uint32_t c = uint32_t(q->rgbRed) << 16 | uint32_t(q->rgbGreen) << 8 | q->rgbBlue;
  GlobalUnlock(hDIBInfo);
  return c;
}

// Checks two things apart: the CRCs describe the surface itself, while wrongPixels compares the
// client area with that surface seen through its colour table.
Shown Inspect(const host::headless::WindowView &view) {
  Shown s;
  const BYTE *bits = (const BYTE *)GlobalLock(hDIBInfo);
  if (bits == nullptr || fh == nullptr) return s;
  const BITMAPINFOHEADER *bi = (const BITMAPINFOHEADER *)bits;
  const RGBQUAD *table = (const RGBQUAD *)(bits + 40);
  int width = fh->file_header.width, height = fh->file_header.height;
  std::vector<uint8_t> indices, palette;
  for (int y = 0; y < height; y++) {
    // The pixels follow the 40-byte header and 256 four-byte colours (40 + 1024 = 1064), bottom
    // row first. With height 200 and biWidth 320, y = 0 starts at 1064 + 199 * 320 = 64744.
    const BYTE *row = bits + 1064 + size_t(height - 1 - y) * bi->biWidth;
    indices.insert(indices.end(), row, row + width);
    for (int x = 0; x < width; x++) {
      const RGBQUAD &q = table[row[x]];
      uint32_t want = uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
      // A picture pixel outside the client area counts as wrong, and testing the bounds first
      // keeps Pixel within the view.
      if (x >= view.clientWidth || y >= view.clientHeight || view.Pixel(x, y) != want) s.wrongPixels++;
    }
  }
  for (int i = 0; i < 256; i++) {
    // RGBQUAD stores blue first and has a spare byte, so the channels are copied singly to get the
    // r, g, b order the sums use.
    palette.push_back(table[i].rgbRed);
    palette.push_back(table[i].rgbGreen);
    palette.push_back(table[i].rgbBlue);
  }
  s.indexCrc = uint32_t(crc32(0, indices.data(), uInt(indices.size())));
  s.paletteCrc = uint32_t(crc32(0, palette.data(), uInt(palette.size())));
  GlobalUnlock(hDIBInfo);
  return s;
}

std::vector<Size> SizeMessages(const Run &r) {
  std::vector<Size> sizes;
  for (const auto &m : r.messages)
    if (m.message == WM_SIZE) sizes.push_back({LOWORD(m.lParam), HIWORD(m.lParam)});
  return sizes;
}

void ExpectOneError(const Run &r, const std::string &text) {
  // ASSERT leaves this function when the count is not one, which protects the [0] below; the
  // calling test goes on.
  ASSERT_EQ(r.messageBoxes.size(), 1u);
  EXPECT_EQ(r.messageBoxes[0].text, text);
  EXPECT_EQ(r.messageBoxes[0].caption, "Error");
  EXPECT_EQ(r.messageBoxes[0].style, unsigned(MB_ICONHAND));
}

std::vector<SumLine> ReadSums(const std::string &path) {
  std::vector<SumLine> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    SumLine s;
    std::string a, b;
    // Lines without three fields are skipped, and a file that cannot be opened gives an empty
    // list. The sums are hexadecimal: "3 1a 2b" gives frame 3 with 26 and 43.
    if (ls >> s.n >> a >> b) {
      s.indexCrc = uint32_t(std::stoul(a, nullptr, 16));
      s.paletteCrc = uint32_t(std::stoul(b, nullptr, 16));
      lines.push_back(s);
    }
  }
  return lines;
}

std::vector<uint32_t> EmptyWindow(int width, int height) {
  using host::headless::kTextCellHeight;
  using host::headless::kTextCellWidth;
  const std::string line = "Drop an FLI or FLC file here, or use File > Open";
  std::vector<uint32_t> px(size_t(width) * height, 0xFFFFFF);
  const int left = (width - int(line.size()) * kTextCellWidth) / 2;
  const int top = (height - kTextCellHeight) / 2;
  // Each character but a space is a solid black block, columns 1 to 4 and rows 3 to 10 of its
  // cell.
  for (size_t i = 0; i < line.size(); ++i)
    for (int y = 3; line[i] != ' ' && y < 11; ++y)
      for (int x = 1; x < 5; ++x) {
        int cx = left + int(i) * kTextCellWidth + x, cy = top + y;
        // In a window narrower than the text left is negative, so the blocks are clipped here at
        // each edge.
        if (cx >= 0 && cx < width && cy >= 0 && cy < height) px[size_t(cy) * width + cx] = 0;
      }
  return px;
}

}  // namespace probe
