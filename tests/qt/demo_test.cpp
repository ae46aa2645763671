// SPDX-License-Identifier: MIT
// The demo animations: the files in the build dir are what the generator
// makes, they hold the chunk kinds they are meant to show, and played back
// they show exactly the pictures and colours the generator meant.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "demo.h"
#include "picture.h"
#include "flic/play/playback.h"

namespace {

uint16_t U16(const Bytes &b, size_t i) { return uint16_t(b[i] | b[i + 1] << 8); }
uint32_t U32(const Bytes &b, size_t i) { return uint32_t(U16(b, i) | U16(b, i + 2) << 16); }

struct Seen {
  std::set<int> chunkTypes;
  unsigned frames = 0;
  bool lineSkip = false, lastPixel = false;  // DELTA_FLC words
};

// Notes the kinds of control word in a DELTA_FLC payload.
void WalkDeltaFlc(const Bytes &b, size_t pos, size_t end, Seen *seen) {
  unsigned lines = U16(b, pos);
  pos += 2;
  while (lines > 0 && pos + 2 <= end) {
    uint16_t word = U16(b, pos);
    pos += 2;
    if ((word & 0xC000) == 0xC000) {
      seen->lineSkip = true;
    } else if ((word & 0xC000) == 0x8000) {
      seen->lastPixel = true;
    } else {
      for (unsigned p = 0; p < word && pos + 2 <= end; ++p) {
        int8_t count = int8_t(b[pos + 1]);
        pos += 2 + (count < 0 ? 2 : 2 * size_t(count));
      }
      --lines;
    }
  }
}

Seen Walk(const Bytes &b) {
  Seen seen;
  size_t pos = 128;
  while (pos + 16 <= b.size()) {
    uint32_t size = U32(b, pos);
    unsigned chunks = U16(b, pos + 6);
    size_t c = pos + 16;
    for (unsigned i = 0; i < chunks && c + 6 <= pos + size; ++i) {
      uint32_t csize = U32(b, c);
      int type = U16(b, c + 4);
      seen.chunkTypes.insert(type);
      if (type == FLC_DELTA) WalkDeltaFlc(b, c + 6, c + csize, &seen);
      c += csize;
    }
    ++seen.frames;
    pos += size;
  }
  return seen;
}

struct Case {
  const char *file;
  demo::Animation (*make)();
  int width, height;
  std::set<int> chunkTypes;
} const kCases[] = {
    {"demo.flc", demo::MakeFlc, 321, 201,
     {FLI_COLOR_256, FLI_BYTE_RUN, FLC_DELTA, FLI_COPY}},
    {"demo.fli", demo::MakeFli, 320, 200,
     {FLI_COLOR_64, FLI_BYTE_RUN, FLI_DELTA, FLI_BLACK}},
};

TEST(Demo, FilesHoldTheChunksTheyAreMeantToShow) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.file);
    demo::Animation a = c.make();
    const Bytes &built = a.file;
    ASSERT_FALSE(built.empty()) << "an encoder refused a frame";
    std::ifstream f(std::string(KAVREL_BUILD_DIR) + "/" + c.file, std::ios::binary);
    Bytes onDisk((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(onDisk, built) << "the build dir holds another demo than the generator makes";

    Seen seen = Walk(built);
    EXPECT_EQ(seen.chunkTypes, c.chunkTypes);
    EXPECT_EQ(seen.frames, a.frames + 1u);  // with the ring frame
    EXPECT_EQ(Fli_le16(&built[FLI_HEAD_AT_FRAMES]), a.frames);
    EXPECT_EQ(Fli_le16(&built[FLI_HEAD_AT_WIDTH]), c.width);
    EXPECT_EQ(Fli_le16(&built[FLI_HEAD_AT_HEIGHT]), c.height);
    if (c.chunkTypes.count(FLC_DELTA)) {
      EXPECT_TRUE(seen.lineSkip);
      EXPECT_TRUE(seen.lastPixel);
    }
    // Colours change during playback, not only in the first frame. Palettes
    // are told apart by an FNV-1a hash: a set of the vectors themselves
    // trips a false -Wstringop-overread in GCC 12's memcmp.
    std::set<uint64_t> palettes;
    for (const IndexedFrame &f : a.shown) {
      uint64_t h = 14695981039346656037ull;
      for (uint8_t v : f.rgb) h = (h ^ v) * 1099511628211ull;
      palettes.insert(h);
    }
    EXPECT_GT(palettes.size(), 10u);
  }
}

TEST(Demo, PlaysBackExactlyWhatTheGeneratorMeant) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.file);
    demo::Animation a = c.make();
    std::string path = std::string(KAVREL_BUILD_DIR) + "/" + c.file;
    ASSERT_EQ(CheckAnimationFile(path.c_str()), nullptr);
    Playback p;
    ASSERT_EQ(PlaybackOpen(p, path.c_str()), OpenResult::ok);
    // Frames 1 to N + 1, then the loop goes on from the second frame.
    size_t reads = a.shown.size() + 1;
    for (size_t n = 0; n < reads; ++n) {
      size_t want = n < a.shown.size() ? n : 1;
      PlaybackStep(p);
      std::vector<uint8_t> shown(size_t(p.width) * p.height);
      for (uint16_t y = 0; y < p.height; ++y) SurfaceRow(p, y, &shown[size_t(y) * p.width]);
      ASSERT_EQ(shown, a.shown[want].pixels) << "read " << n + 1;
      std::vector<uint8_t> pal = SurfacePalette(p);
      ASSERT_EQ(pal, std::vector<uint8_t>(a.shown[want].rgb.begin(), a.shown[want].rgb.end())) << "read " << n + 1;
    }
    PlaybackClose(p);
  }
}

}  // namespace
