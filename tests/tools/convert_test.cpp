// SPDX-License-Identifier: MIT
// flictool gif and webp: each file read back with giflib and libwebp's
// animation decoder must show, frame by frame, what the decoder shows, for as
// long as the header's speed says.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flicwriter.h"
#include "out_dir.h"
#include "read_file.h"
#include "readback.h"
#include "run_process.h"
#include "samples.h"
#include "wandering.h"

namespace {

namespace fs = std::filesystem;
using flicw::Bytes;
using flicw::Palette;
using flicw::Next;
using flicw::Picture;
using flicw::RandomPalette;
using flicw::Wandering;

const std::string kSamples = samples::kShared + "/samples/";

struct Fixture {
  const char *name;
  Bytes bytes;
};

std::vector<Fixture> Fixtures() {
  std::vector<Fixture> out;
  // Odd widths, both types, one palette.
  for (uint16_t type : {flicw::kFli, flicw::kFlc}) {
    auto pics = Wandering(13, 7, 9, 5, type);
    out.push_back({type == flicw::kFli ? "odd width FLI" : "odd width FLC",
                   flicw::Encode(type, pics, std::vector<Palette>(pics.size(), RandomPalette(7))).Build()});
  }
  {
    // Every frame a new palette of 256 colours, every index shown: more
    // colours than one table holds, and no index free for transparency.
    Picture all(16, 16);
    for (int i = 0; i < 256; ++i) all.pixels[i] = static_cast<uint8_t>(i);
    std::vector<Picture> pics;
    std::vector<Palette> pals;
    for (int n = 0; n < 4; ++n) {
      Picture p = all;
      p.at(n, n) = 0;
      pics.push_back(p);
      Palette pal = RandomPalette(100 + n);
      for (int i = 0; i < 256; ++i) pal[i].r = static_cast<uint8_t>(i);  // 256 distinct colours
      pals.push_back(pal);
    }
    out.push_back({"new palette every frame", flicw::Encode(flicw::kFlc, pics, pals).Build()});
    // A colour cycle: the picture stays, the palette turns; a frame where
    // only an entry's index changes but not its colour looks the same.
    Picture bars(11, 5);
    for (int x = 0; x < 11; ++x)
      for (int y = 0; y < 5; ++y) bars.at(x, y) = static_cast<uint8_t>(1 + x % 4);
    Palette base{};
    base[1] = {252, 0, 0}, base[2] = {0, 252, 0}, base[3] = {0, 0, 252}, base[4] = {252, 252, 0};
    base[5] = base[1];
    pics.clear(), pals.clear();
    for (int n = 0; n < 4; ++n) {
      Palette pal = base;
      for (int i = 1; i <= 4; ++i) pal[i] = base[1 + (i - 1 + n) % 4];
      pals.push_back(pal);
      pics.push_back(bars);
    }
    Picture same_look = bars;  // entry 5 shows what entry 1 shows in palette 0
    for (auto &v : same_look.pixels)
      if (v == 1) v = 5;
    pals.push_back(base);
    pics.push_back(bars);
    pals.push_back(base);
    pics.push_back(same_look);
    out.push_back({"colour cycle", flicw::Encode(flicw::kFli, pics, pals).Build()});
  }
  {
    // Empty frames, a BLACK frame and the picture back, frame 1 without a ring.
    Palette pal = RandomPalette(3);
    pal[0] = {0, 0, 0};
    auto pics = Wandering(9, 6, 3, 4, 11);
    flicw::File f;
    f.header.type = flicw::kFli;
    f.header.width = 9;
    f.header.height = 6;
    f.frames = {flicw::Frame({flicw::Color64All(pal), flicw::ByteRun(pics[0])}),
                flicw::Frame({}),
                flicw::Frame({flicw::DeltaFli(pics[0], pics[1])}),
                flicw::Frame({}),
                flicw::Frame({}),
                flicw::Frame({flicw::Black()}),
                flicw::Frame({flicw::ByteRun(pics[2])}),
                flicw::Frame({flicw::Black()})};
    f.header.frames = static_cast<uint16_t>(f.frames.size());
    out.push_back({"empty and BLACK frames", f.Build()});
    f.frames.resize(1);
    f.header.frames = 1;
    out.push_back({"one frame", f.Build()});
  }
  return out;
}

// The exact end of frame n (1-based), rounded half up to ticks of unit_ms.
int64_t ExpectedEnd(const Decoded &d, size_t n, int unit_ms) {
  double ms = d.speed <= 0 ? 55.0 : d.flc ? d.speed : d.speed * 1000.0 / 70.0;
  if (ms < 20) ms = 20;
  return static_cast<int64_t>(std::floor(static_cast<double>(n) * ms / unit_ms + 0.5));
}

std::string FirstDifference(const std::vector<uint32_t> &got, const std::vector<uint32_t> &want, int width) {
  for (size_t i = 0; i < want.size(); ++i) {
    if (got[i] != want[i]) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "pixel (%d, %d) is %06x, not %06x", static_cast<int>(i % width),
                    static_cast<int>(i / width), got[i], want[i]);
      return buf;
    }
  }
  return "";
}

// Each frame of `a` stands for one or more consecutive decoded frames: it must
// show each of them and last as long as they do together. libwebp's encoder
// makes a single frame a still image, with no time and no loop.
void ExpectSameFrames(const Decoded &d, const Animation &a, int unit_ms) {
  ASSERT_EQ(a.error, "");
  ASSERT_EQ(a.width, d.width);
  ASSERT_EQ(a.height, d.height);
  if (unit_ms == 1 && d.frames.size() == 1) {
    ASSERT_EQ(a.frames.size(), 1u);
    EXPECT_EQ(FirstDifference(a.frames[0].rgb, d.frames[0], d.width), "");
    return;
  }
  EXPECT_TRUE(a.loops_forever);
  size_t next = 0;
  int64_t end = 0;
  for (size_t k = 0; k < a.frames.size(); ++k) {
    end += a.frames[k].duration;
    ASSERT_LT(next, d.frames.size()) << "frame " << k << " is one too many";
    do {
      ASSERT_EQ(FirstDifference(a.frames[k].rgb, d.frames[next], d.width), "")
          << "frame " << k << ", decoded frame " << next + 1;
      ++next;
    } while (next < d.frames.size() && ExpectedEnd(d, next, unit_ms) < end);
    ASSERT_EQ(end, ExpectedEnd(d, next, unit_ms)) << "frame " << k << " ends at the wrong time";
  }
  EXPECT_EQ(next, d.frames.size()) << "decoded frames left out";
}

ProcessResult Convert(const char *format, const std::string &in, const std::string &out) {
  return RunProcess({FLICTOOL, format, in, out});
}

void ExpectBothExact(const std::string &in, const OutDir &dir) {
  const Decoded d = DecodeFrames(in);
  ASSERT_EQ(d.error, "");
  for (const char *format : {"gif", "webp"}) {
    SCOPED_TRACE(format);
    const std::string out = dir / (std::string("out.") + format);
    ProcessResult r = Convert(format, in, out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const bool gif = format[0] == 'g';
    ExpectSameFrames(d, gif ? ReadGif(out) : ReadWebp(out), gif ? 10 : 1);
  }
}

TEST(Convert, EveryFrameAsDecodedOnWriterFixtures) {
  OutDir dir;
  for (const Fixture &f : Fixtures()) {
    SCOPED_TRACE(f.name);
    flicw::TempFile in(f.bytes);
    ExpectBothExact(in.path(), dir);
  }
}

TEST(Convert, EveryFrameAsDecodedOnSamples) {
  SKIP_WITHOUT_SAMPLES("samples");
  OutDir dir;
  for (const char *name : {"a.fli", "2422.flc", "hopper.fli", "hopper_palette_chunk_second.fli"}) {
    SCOPED_TRACE(name);
    ExpectBothExact(kSamples + name, dir);
  }
}

// Four different frames at each speed: the delays each format gives them.
TEST(Convert, DelaysFromTheHeaderSpeed) {
  struct Case {
    const char *what;
    uint16_t type;
    int32_t speed;
    std::vector<int64_t> gif_cs, webp_ms;
  };
  const std::vector<Case> cases = {
      {"FLI 1/70 s units, rounding carried", flicw::kFli, 5, {7, 7, 7, 8}, {71, 72, 71, 72}},
      {"FLC ms, halves carried", flicw::kFlc, 25, {3, 2, 3, 2}, {25, 25, 25, 25}},
      {"speed 0: 55 ms", flicw::kFlc, 0, {6, 5, 6, 5}, {55, 55, 55, 55}},
      {"negative speed: 55 ms", flicw::kFli, -7, {6, 5, 6, 5}, {55, 55, 55, 55}},
      {"FLC below 20 ms raised", flicw::kFlc, 1, {2, 2, 2, 2}, {20, 20, 20, 20}},
      {"FLI below 20 ms raised", flicw::kFli, 1, {2, 2, 2, 2}, {20, 20, 20, 20}},
  };
  OutDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Picture> pics;
    for (int n = 0; n < 4; ++n) pics.push_back(Picture(3, 2, static_cast<uint8_t>(n)));
    flicw::File f = flicw::Encode(c.type, pics, std::vector<Palette>(4, RandomPalette(5)));
    f.header.speed = c.speed;
    flicw::TempFile in(f.Build());
    for (const char *format : {"gif", "webp"}) {
      const std::string out = dir / (std::string("t.") + format);
      ASSERT_EQ(Convert(format, in.path(), out).exit_code, 0);
      const Animation a = format[0] == 'g' ? ReadGif(out) : ReadWebp(out);
      std::vector<int64_t> got;
      for (const Shown &s : a.frames) got.push_back(s.duration);
      EXPECT_EQ(got, format[0] == 'g' ? c.gif_cs : c.webp_ms) << format;
    }
  }
}

// A later GIF frame holds only the rectangle that changed; frames that look
// the same are one image; a file whose colours all fit one table has no
// local tables, and one whose colours do not has them.
TEST(Convert, GifStoresOnlyWhatChanged) {
  Picture a(20, 10, 1), b = a;
  for (int y = 4; y < 6; ++y)
    for (int x = 7; x < 10; ++x) b.at(x, y) = 2;
  b.at(8, 5) = 1;  // unchanged, inside the rectangle
  flicw::TempFile in(flicw::Encode(flicw::kFlc, {a, b, b, a}, std::vector<Palette>(4, RandomPalette(9))).Build());
  OutDir dir;
  ASSERT_EQ(Convert("gif", in.path(), dir / "o.gif").exit_code, 0);
  const Animation g = ReadGif(dir / "o.gif");
  ASSERT_EQ(g.error, "");
  ASSERT_EQ(g.frames.size(), 3u);
  EXPECT_EQ(g.local_tables, 0);
  const Shown &f = g.frames[1];
  EXPECT_EQ(std::vector<int>({f.left, f.top, f.width, f.height}), std::vector<int>({7, 4, 3, 2}));
  EXPECT_EQ(g.frames[1].duration, 2 * g.frames[0].duration);  // b shown twice

  const Fixture many = Fixtures()[2];
  ASSERT_STREQ(many.name, "new palette every frame");
  flicw::TempFile in2(many.bytes);
  ASSERT_EQ(Convert("gif", in2.path(), dir / "m.gif").exit_code, 0);
  EXPECT_GT(ReadGif(dir / "m.gif").local_tables, 0);
}

// A frame whose colours the global table holds is drawn with it, even where
// a table of its own few colours would code its pixels in fewer bits; the
// unchanged pixels of a rectangle are made transparent where that is smaller.
TEST(Convert, GifTablesAndTransparency) {
  Palette pal{};
  for (int i = 0; i < 256; ++i) pal[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7};
  Picture all(64, 64);  // every colour shown: the global table is full
  for (int i = 0; i < 64 * 64; ++i) all.pixels[i] = static_cast<uint8_t>(i * 7 % 256);
  Picture two = all;  // a block of colours 0 and 1 only
  uint32_t seed = 5;
  for (int y = 4; y < 44; ++y)
    for (int x = 4; x < 44; ++x) two.at(x, y) = static_cast<uint8_t>(Next(seed) & 1);
  Picture corners = two;  // two far pixels: their rectangle is all the rest
  corners.at(0, 0) = static_cast<uint8_t>(corners.at(0, 0) + 1);
  corners.at(63, 63) = static_cast<uint8_t>(corners.at(63, 63) + 1);
  flicw::TempFile in(flicw::Encode(flicw::kFlc, {all, two, corners}, std::vector<Palette>(3, pal)).Build());
  OutDir dir;
  ASSERT_EQ(Convert("gif", in.path(), dir / "t.gif").exit_code, 0);
  const Animation g = ReadGif(dir / "t.gif");
  ASSERT_EQ(g.error, "");
  ASSERT_EQ(g.frames.size(), 3u);
  EXPECT_EQ(g.local_tables, 0);
  const Shown &f = g.frames[2];
  EXPECT_EQ(std::vector<int>({f.left, f.top, f.width, f.height}), std::vector<int>({0, 0, 64, 64}));
  EXPECT_GE(f.transparent, 0);
  ExpectSameFrames(DecodeFrames(in.path()), g, 10);
}

// A frame that changes only colours, over the rectangle of the image before,
// is that image again with a table of its own: the same pixels, not coded
// again. The first such frame after an image drawn with the (larger) global
// table is coded once with a table of its own colours, which those after it
// reuse. 136 such frames of 8192 x 8191 used to take minutes, every one
// coded anew.
TEST(Convert, GifFramesOfNewColoursOnlyReuseTheImageBefore) {
  Picture pic(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) pic.at(x, y) = static_cast<uint8_t>((x / 3 + y / 2) % 6);
  std::vector<Palette> pals;
  for (int n = 0; n < 5; ++n) pals.push_back(RandomPalette(40 + n));
  std::vector<Palette> parted = pals;
  parted[1][4] = parted[1][1];  // frame 2 draws entries 1 and 4 with one index; frame 3 parts them
  struct Case {
    const char *what;
    std::vector<Palette> pals;
    bool parts;
  };
  OutDir dir;
  for (const Case &c : {Case{"new colours every frame", pals, false}, Case{"two entries part", parted, true}}) {
    SCOPED_TRACE(c.what);
    flicw::TempFile in(flicw::Encode(flicw::kFlc, std::vector<Picture>(5, pic), c.pals).Build());
    ASSERT_EQ(Convert("gif", in.path(), dir / "c.gif").exit_code, 0);
    ExpectSameFrames(DecodeFrames(in.path()), ReadGif(dir / "c.gif"), 10);
    int err = 0;
    GifFileType *g = DGifOpenFileName((dir / "c.gif").c_str(), &err);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(DGifSlurp(g), GIF_OK);
    ASSERT_EQ(g->ImageCount, 5);
    auto pixels = [&](int k) {
      const SavedImage &im = g->SavedImages[k];
      return std::vector<GifByteType>(im.RasterBits, im.RasterBits + 40 * 30);
    };
    ASSERT_NE(g->SavedImages[1].ImageDesc.ColorMap, nullptr);
    EXPECT_EQ(g->SavedImages[1].ImageDesc.ColorMap->ColorCount, 8);  // its 5 or 6 colours
    EXPECT_GT(g->SColorMap->ColorCount, 8);
    if (c.parts) {
      EXPECT_NE(pixels(2), pixels(1));
    } else {
      for (int k = 2; k < 5; ++k) {
        SCOPED_TRACE(k + 1);
        const GifImageDesc &d = g->SavedImages[k].ImageDesc;
        EXPECT_EQ(std::vector<int>({d.Left, d.Top, d.Width, d.Height}), std::vector<int>({0, 0, 40, 30}));
        EXPECT_NE(d.ColorMap, nullptr);
        EXPECT_EQ(pixels(k), pixels(1));
      }
    }
    DGifCloseFile(g, &err);
  }

  // The large case: a 4 KB file, a new colour for entry 0 every frame.
  flicw::File huge;
  huge.header.type = flicw::kFlc;
  huge.header.width = 8192;
  huge.header.height = 8191;
  for (int k = 0; k < 136; ++k) {
    const flicw::Rgb c = {static_cast<uint8_t>(k), static_cast<uint8_t>(255 - k), 7};
    huge.frames.push_back(flicw::Frame({flicw::Color256({{0, {c}}})}));
  }
  huge.header.frames = 136;
  flicw::TempFile big(huge.Build());
  ASSERT_LT(fs::file_size(big.path()), 5000u);
  RunOptions quick;
  quick.timeout_seconds = 60;
  ProcessResult r = RunProcess({FLICTOOL, "gif", big.path(), dir / "h.gif"}, quick);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

std::vector<int64_t> Durations(const Animation &a) {
  std::vector<int64_t> d;
  for (const Shown &s : a.frames) d.push_back(s.duration);
  return d;
}

size_t Lines(const std::string &s) { return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')); }

// Delays longer than a format stores are cut to the longest it does, and
// that is said once. Frames alike over more than one WebP frame's 24 bits
// of milliseconds used to make libwebp fail, and its message was read from
// freed memory.
TEST(Convert, DelaysTooLongForTheFormatAreCutAndSaidOnce) {
  struct Case {
    const char *what;
    int32_t speed;
    bool alike;
    size_t gif_lines, webp_lines;
    int64_t webp_total;  // ms; each GIF frame shows 655.35 s
  };
  const std::vector<Case> cases = {
      {"frames alike at 9,699,368 ms", 9699368, true, 1, 0, 4 * int64_t{9699368}},
      {"different frames at 2^31 - 1 ms", 2147483647, false, 1, 1, 4 * int64_t{0xFFFFFF}},
  };
  OutDir dir;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Picture> pics;
    for (int n = 0; n < 4; ++n) pics.push_back(Picture(6, 3, static_cast<uint8_t>(c.alike ? 1 : n)));
    flicw::File f = flicw::Encode(flicw::kFlc, pics, std::vector<Palette>(4, RandomPalette(5)));
    f.header.speed = c.speed;
    flicw::TempFile in(f.Build());
    ProcessResult r = Convert("gif", in.path(), dir / "t.gif");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Lines(r.err), c.gif_lines) << r.err;
    EXPECT_NE(r.err.find("GIF stores 655.35 s at most"), std::string::npos) << r.err;
    const Animation g = ReadGif(dir / "t.gif");
    ASSERT_EQ(g.error, "");
    EXPECT_EQ(Durations(g), std::vector<int64_t>(4, 65535));

    r = Convert("webp", in.path(), dir / "t.webp");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(Lines(r.err), c.webp_lines) << r.err;
    const Animation w = ReadWebp(dir / "t.webp");
    ASSERT_EQ(w.error, "");
    const std::vector<int64_t> d = Durations(w);
    EXPECT_EQ(std::accumulate(d.begin(), d.end(), int64_t{0}), c.webp_total);
    for (int64_t ms : d) EXPECT_LE(ms, 0xFFFFFF);
    for (const Shown &s : w.frames) {
      if (c.alike) {
        EXPECT_EQ(FirstDifference(s.rgb, w.frames[0].rgb, 6), "");
      }
    }
  }
}

// A file of a few hundred bytes that declares a 8192 x 8191 picture and
// 65535 frames: the frames past its end change nothing and cost nothing.
// The GIF used to take about 44 minutes, the WebP 100 minutes and 1.3 GB;
// WebP now refuses a canvas that large in one line.
TEST(Convert, FramesThatChangeNothingCostNothing) {
  OutDir dir;
  Palette pal = RandomPalette(8);
  flicw::File huge;
  huge.header.type = flicw::kFlc;
  huge.header.width = 8192;
  huge.header.height = 8191;
  huge.header.frames = 65535;
  huge.frames = {flicw::Frame({flicw::Color256({{0, {pal[0], pal[1]}}}), flicw::Black()})};
  flicw::TempFile in(huge.Build());
  ASSERT_LT(fs::file_size(in.path()), 300u);
  RunOptions quick;
  quick.timeout_seconds = 60;
  ProcessResult r = RunProcess({FLICTOOL, "gif", in.path(), dir / "h.gif"}, quick);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_LT(fs::file_size(dir / "h.gif"), 200000u);
  r = RunProcess({FLICTOOL, "webp", in.path(), dir / "h.webp"}, quick);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("8192x8191 is more than flictool webp converts"), std::string::npos) << r.err;
  EXPECT_EQ(Lines(r.err), 1u) << r.err;
  EXPECT_FALSE(fs::exists(dir / "h.webp"));

  // Three frames and 65532 empty ones: the empty frames' time goes to the
  // picture before them, all of it, in as few frames as each format needs.
  flicw::File small = flicw::Encode(flicw::kFlc, Wandering(16, 8, 3, 4, 3), std::vector<Palette>(3, pal));
  small.header.speed = 55;
  small.header.frames = 65535;
  small.frames.resize(3);  // no ring frame: the rest of the file is empty frames
  flicw::TempFile in2(small.Build());
  for (const char *format : {"gif", "webp"}) {
    SCOPED_TRACE(format);
    const std::string out = dir / (std::string("s.") + format);
    r = RunProcess({FLICTOOL, format, in2.path(), out}, quick);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Animation a = format[0] == 'g' ? ReadGif(out) : ReadWebp(out);
    ASSERT_EQ(a.error, "");
    const std::vector<int64_t> d = Durations(a);
    // 65535 x 55 ms: 360442.5 centiseconds, rounded half up.
    EXPECT_EQ(std::accumulate(d.begin(), d.end(), int64_t{0}), format[0] == 'g' ? 360443 : 3604425);
    EXPECT_LE(a.frames.size(), 9u);
  }
}

// The command line that runs flictool ARGS with the read faults preloaded
// and the variable `setting` (NAME=VALUE) set.
std::vector<std::string> WithReadFaults(const std::string &setting, const std::vector<std::string> &args) {
  const char *asan = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> argv = {"/usr/bin/env", std::string("LD_PRELOAD=") + READ_FAULTS, setting,
                                   // a preloaded library comes before the sanitizer's runtime
                                   "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0",
                                   FLICTOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// flictool with its reads failing with EIO once `after` bytes have been read.
ProcessResult RunFailingReads(const std::vector<std::string> &args, int64_t after) {
  return RunProcess(WithReadFaults("KAVREL_FAIL_READ_AFTER=" + std::to_string(after), args));
}

// `frames` pictures of 64 x 64 noise: each frame some 4 KB.
std::vector<Picture> Noise(int frames, uint32_t seed) {
  std::vector<Picture> pics;
  for (int n = 0; n < frames; ++n) {
    Picture p(64, 64);
    for (auto &v : p.pixels) v = static_cast<uint8_t>(Next(seed));
    pics.push_back(p);
  }
  return pics;
}

// A frame that cannot be read ends the command with one line naming the
// file, the frame and the reason, status 1; a conversion leaves the old
// OUT as it was and no temporary file beside it.
TEST(Convert, AReadErrorIsOneLineAndKeepsTheOldOutput) {
  OutDir dir;
  // Past the DOS read-ahead: the frames come in several reads.
  flicw::TempFile in(flicw::Encode(flicw::kFli, Noise(60, 17), std::vector<Palette>(60, RandomPalette(6))).Build());
  const int64_t size = static_cast<int64_t>(fs::file_size(in.path()));
  ASSERT_GT(size, 3 * 65536);
  struct Case {
    std::vector<std::string> args;
    int64_t after;  // gif reads the file twice; the second pass fails
  };
  const std::vector<Case> cases = {
      {{"gif", in.path(), dir / "old"}, size + size / 2},
      {{"webp", in.path(), dir / "old"}, size / 2},
      {{"sums", in.path()}, size / 2},
      {{"frames", in.path(), dir / "frames"}, size / 2},
  };
  const std::string head = "flictool: " + in.path() + ": can't read frame ", tail = ": Input/output error\n";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args[0]);
    std::ofstream(dir / "old") << "old";
    ProcessResult r = RunFailingReads(c.args, c.after);
    EXPECT_EQ(r.exit_code, 1);
    // HEAD, the frame number, TAIL: one line.
    ASSERT_GT(r.err.size(), head.size() + tail.size()) << r.err;
    ASSERT_EQ(r.err.substr(0, head.size()), head) << r.err;
    ASSERT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
    const std::string number = r.err.substr(head.size(), r.err.size() - head.size() - tail.size());
    ASSERT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << r.err;
    const int k = std::stoi(number);
    EXPECT_GT(k, 1);
    EXPECT_LT(k, 60);
    if (c.args[0] == "sums") {
      EXPECT_EQ(Lines(r.out), static_cast<size_t>(k - 1));  // the frames before it, as they were
    }
    EXPECT_EQ(ReadFile(dir / "old"), "old");
    EXPECT_EQ(dir.Entries(), c.args[0] == "frames" ? 2u : 1u) << "a temporary file was left";
    fs::remove_all(dir / "frames");
  }
}

// Damaged files: odd geometry, huge speeds, surfaces too large, frames cut
// short. Each converts, or fails with one line and leaves nothing behind.
TEST(Convert, DamagedSamplesConvertOrFailCleanly) {
  SKIP_WITHOUT_SAMPLES("samples");
  OutDir dir;
  for (const char *name : {"crash-5762152299364352.fli", "fli_overflow.fli", "fli_oob-02r-02r03.fli",
                           "fli_oob-03r-03r02.fli", "fli_oob-03r-03r05.fli", "fli_oob-06r-06r04.fli",
                           "timeout-9139147ce93e20eb14088fe238e541443ffd64b3.fli"}) {
    for (const char *format : {"gif", "webp"}) {
      SCOPED_TRACE(std::string(name) + " " + format);
      const std::string out = dir / "out";
      ProcessResult r = Convert(format, kSamples + "bad/" + name, out);
      ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.err;
      EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
      if (r.exit_code == 1) {
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(dir.Entries(), 0u);
      } else {  // at most the one line that says a delay was cut
        if (!r.err.empty()) {
          EXPECT_NE(r.err.find("cut to that\n"), std::string::npos) << r.err;
        }
        EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        fs::remove(out);
      }
    }
  }
}

TEST(Convert, FailuresLeaveNoFileBehind) {
  OutDir dir;
  auto pics = Wandering(5, 4, 2, 3, 1);
  flicw::TempFile in(flicw::Encode(flicw::kFli, pics, std::vector<Palette>(2, RandomPalette(2))).Build());
  flicw::File wide = flicw::Encode(flicw::kFlc, {Picture(16384, 1)}, {RandomPalette(4)});
  flicw::TempFile too_wide(wide.Build());
  flicw::TempFile not_animation(Bytes(200, 0x41));
  fs::create_directories(dir / "a-dir");
  std::ofstream(dir / "kept") << "kept";
  struct Case {
    const char *what;
    std::vector<std::string> args;
    int code;
    const char *err_has;
  };
  const std::vector<Case> cases = {
      {"no such output directory", {"gif", in.path(), dir / "none/o.gif"}, 1, "No such file or directory"},
      {"output is a directory", {"webp", in.path(), dir / "a-dir"}, 1, "a-dir"},
      {"gif to a full device", {"gif", in.path(), "/dev/full"}, 1, "/dev/full: No space left on device"},
      {"webp to a full device", {"webp", in.path(), "/dev/full"}, 1, "/dev/full: No space left on device"},
      {"input missing", {"gif", dir / "missing.fli", dir / "o.gif"}, 1, "missing.fli"},
      {"input no animation, output kept", {"gif", not_animation.path(), dir / "kept"}, 1, "not an FLI or FLC"},
      {"wider than WebP allows", {"webp", too_wide.path(), dir / "w.webp"}, 1, "larger than WebP allows"},
      {"no output named", {"gif", in.path()}, 2, "gif takes FILE OUT.gif"},
      {"one argument too many", {"webp", in.path(), dir / "x", dir / "y"}, 2, "webp takes [--best] FILE OUT.webp"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> argv = {FLICTOOL};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunProcess(argv);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << r.err;
    if (c.code == 1) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.Entries(), 2u) << "a file was left behind";
  }
  EXPECT_EQ(ReadFile(dir / "kept"), "kept");
  ASSERT_EQ(Convert("gif", too_wide.path(), dir / "wide.gif").exit_code, 0);  // GIF allows it
}

// A device is written as it is, and a link to a file has the file replaced;
// neither is taken over by a file put in its place.
TEST(Convert, OutputToDevicesAndThroughLinks) {
  OutDir dir;
  auto pics = Wandering(5, 4, 2, 3, 1);
  flicw::TempFile in(flicw::Encode(flicw::kFli, pics, std::vector<Palette>(2, RandomPalette(2))).Build());
  for (const char *format : {"gif", "webp"}) {
    SCOPED_TRACE(format);
    ProcessResult r = Convert(format, in.path(), "/dev/null");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    std::ofstream(dir / "target") << "old";
    fs::create_symlink(dir / "target", dir / "link");
    r = Convert(format, in.path(), dir / "link");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    const Animation a = format[0] == 'g' ? ReadGif(dir / "target") : ReadWebp(dir / "target");
    EXPECT_EQ(a.error, "");
    EXPECT_EQ(a.frames.size(), 2u);
    EXPECT_EQ(dir.Entries(), 2u);
    fs::remove(dir / "link");
  }
}

// On a terminal a conversion that runs longer than 2 s shows the frames done
// of each pass, redrawn in place, and clears the line at the end; elsewhere
// it says nothing. The reads are slowed (about 3 s in all) to get there.
TEST(Convert, ProgressOnlyOnATerminal) {
  OutDir dir;
  flicw::TempFile in(flicw::Encode(flicw::kFli, Noise(200, 4), std::vector<Palette>(200, RandomPalette(6))).Build());
  const size_t reads = fs::file_size(in.path()) / 65536 + 2;  // a pass, in DOS read-aheads
  const std::string delay = "KAVREL_READ_DELAY_MS=" + std::to_string(1600 / reads);
  std::vector<std::string> args = WithReadFaults(delay, {"gif", in.path(), dir / "p.gif"});
  ProcessResult r = RunWithStderrOnTerminal(args);
  const std::string &tty = r.err;
  EXPECT_EQ(r.exit_code, 0) << tty;
  EXPECT_NE(tty.find("\r\033[Kgif, pass 2 of 2 ["), std::string::npos) << tty;
  EXPECT_NE(tty.find("/200 frames"), std::string::npos) << tty;
  ASSERT_GE(tty.size(), 4u);
  EXPECT_EQ(tty.substr(tty.size() - 4), "\r\033[K") << "cleared at the end";
  EXPECT_EQ(ReadGif(dir / "p.gif").frames.size(), 200u);
  const ProcessResult quiet = RunProcess(args);
  EXPECT_EQ(quiet.exit_code, 0);
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
