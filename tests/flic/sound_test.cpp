// SPDX-License-Identifier: MIT
// Files that carry sound chunks at frame positions: every reader (DOS reads,
// a mapping, bytes held) steps over them, showing the pictures of the same
// file without them, looping and returning to the first frame included, and
// keeps the samples of the chunk before each frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "flic/decode/sound.h"
#include "flic/play/playback.h"
#include "flicwriter.h"

namespace {

using namespace flicw;

constexpr int kPictures = 4;

File Plain(uint16_t type) {
  std::vector<Picture> pics;
  std::vector<Palette> pals;
  for (int k = 0; k < kPictures; ++k) {
    Picture pic(19, 11);
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 19; ++x) pic.at(x, y) = uint8_t((x + k * y) % 5 == 0 ? 30 * k + x : y);
    pics.push_back(pic);
    Palette pal{};
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = {uint8_t(i), uint8_t(k * 11), uint8_t(255 - i)};
    pals.push_back(pal);
  }
  return Encode(type, pics, pals);
}

// A sound chunk to place and the samples a reader is to give for it.
struct Sound {
  Bytes chunk;
  std::optional<Bytes> heard;  // none: its sound is left out
};

Sound Chunk(uint16_t rate, size_t n, uint8_t seed) {
  Bytes s = Samples(n, seed);
  return {SoundChunk(rate, s), s};
}

struct Case {
  std::string name;
  uint16_t type = kFlc;
  bool ring = true;                       // the file keeps its ring frame
  std::vector<std::vector<Sound>> before;  // before[i]: the chunks before frame i
  std::vector<Sound> after;                // after the last frame
  size_t cut = 0;                          // bytes cut off the end of the file with sound
  bool oframe1PastSound = false;           // oframe1 names the first picture frame
  std::optional<Fli_sound> first;          // what Fli_has_sound gives
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

struct Built {
  Bytes plain, sound;
  std::vector<std::optional<Bytes>> heard;  // by frame index
};

Built Build(const Case &c) {
  File f = Plain(c.type);
  if (!c.ring) f.frames.pop_back();
  Built b;
  b.plain = f.Build();
  b.sound.assign(b.plain.begin(), b.plain.begin() + FLI_HEAD_SIZE);
  b.heard.resize(f.frames.size() + 1);
  for (size_t i = 0; i <= f.frames.size(); ++i) {
    const std::vector<Sound> &chunks = i < f.frames.size() ? (i < c.before.size() ? c.before[i] : c.before.back()) : c.after;
    for (const Sound &s : chunks) Append(b.sound, s.chunk);
    if (i == 0 && c.oframe1PastSound) {
      const int32_t at = int32_t(b.sound.size());
      std::memcpy(&b.sound[FLI_HEAD_AT_OFRAME1], &at, 4);
    }
    if (!chunks.empty()) b.heard[i] = chunks.back().heard;
    if (i < f.frames.size()) Append(b.sound, f.frames[i]);
  }
  b.sound.resize(b.sound.size() - c.cut);
  return b;
}

std::vector<Case> Cases() {
  std::vector<Case> cs;
  auto each = [](uint16_t rate, size_t n) {
    std::vector<std::vector<Sound>> v;
    for (int i = 0; i <= kPictures; ++i) v.push_back({Chunk(rate, n, uint8_t(i))});
    return v;
  };
  cs.push_back({"flc_2205", kFlc, true, each(22050, 2205), {}, 0, false, Fli_sound{22050, 2205, nullptr}});
  cs.push_back({"fli_1470", kFli, true, each(22050, 1470), {}, 0, false, Fli_sound{22050, 1470, nullptr}});
  Case odd{"odd_sizes_two_before_one", kFlc, true, {}, {}, 0, false, Fli_sound{11025, 7, nullptr}};
  odd.before = {{Chunk(11025, 7, 1)}, {Chunk(11025, 1, 2)}, {Chunk(11025, 333, 3), Chunk(11025, 2207, 4)},
                {Chunk(11025, 0, 5)}, {Chunk(11025, 1471, 6)}};
  odd.before[3][0].heard.reset();  // no samples: nothing to hear
  cs.push_back(odd);
  Case past = cs[0];
  past.name = "oframe1_past_the_first_chunk";
  past.oframe1PastSound = true;
  cs.push_back(past);
  Case end{"chunk_at_the_end", kFlc, false, each(22050, 2205), {Chunk(22050, 2205, 9)}, 0, false,
           Fli_sound{22050, 2205, nullptr}};
  cs.push_back(end);
  Case cut = end;
  cut.name = "chunk_cut_by_the_end";
  cut.cut = 1000;
  cut.after[0].heard->resize(2205 - 1000);
  cs.push_back(cut);
  Case huge = end;
  huge.name = "size_2_32_minus_1";
  huge.after = {{RawSoundChunk(0xFFFFFFFFu, 22050, Samples(300, 9)), std::nullopt}};
  cs.push_back(huge);
  Case over = end;
  over.name = "more_than_kept";
  over.after = {{SoundChunk(22050, Bytes(FLI_SOUND_MAX_SAMPLES + 1, 0x80)), std::nullopt}};
  cs.push_back(over);
  Case zero{"rate_0", kFlc, true, each(0, 2205), {}, 0, false, std::nullopt};
  for (auto &v : zero.before) v[0].heard.reset();
  cs.push_back(zero);
  return cs;
}

enum class Mode { dos, mapped, held };

OpenResult Open(Playback &p, Mode m, const TempFile &file, const Bytes &bytes) {
  if (m == Mode::held) return PlaybackOpenBytes(p, bytes.data(), bytes.size());
  return PlaybackOpen(p, file.c_str(), m == Mode::dos ? FrameReads::dos : FrameReads::mapped);
}

class SoundFiles : public testing::TestWithParam<Case> {};

TEST_P(SoundFiles, PicturesAsWithoutSoundAndEachFramesSamples) {
  const Case &c = GetParam();
  const Built b = Build(c);
  TempFile plainFile(b.plain), soundFile(b.sound);
  for (Mode m : {Mode::dos, Mode::mapped, Mode::held}) {
    const std::string how = c.name + (m == Mode::dos ? " dos" : m == Mode::mapped ? " mapped" : " held");
    Playback plain, sound;
    ASSERT_EQ(Open(plain, m, plainFile, b.plain), OpenResult::ok) << how;
    ASSERT_EQ(Open(sound, m, soundFile, b.sound), OpenResult::ok) << how;
    Fli_sound first{};
    ASSERT_EQ(Fli_has_sound(sound.file, &first), c.first.has_value()) << how;
    if (c.first) {
      EXPECT_EQ(first.rate, c.first->rate) << how;
      EXPECT_EQ(first.count, c.first->count) << how;
      const Fli_ms period = Fli_file_period(sound.file);
      EXPECT_EQ(period.num * c.first->rate, period.den * 1000 * int64_t{c.first->count}) << how;
    }
    const int frames = plain.file->file_header.frame_count;
    for (int step = 1; step <= 2 * (frames + 1) + 2 + 3; ++step) {
      if (step == 2 * (frames + 1) + 3) {
        PlaybackFirst(plain);
        PlaybackFirst(sound);
      }
      const int index = PlaybackNextFrame(sound) - 1;
      const std::string at = how + " step " + std::to_string(step);
      ASSERT_EQ(PlaybackStep(plain), PlaybackStep(sound)) << at;
      ASSERT_EQ(std::memcmp(plain.block, sound.block, kPixelOffset + size_t(plain.stride) * plain.height), 0) << at;
      Fli_sound heard{};
      const std::optional<Bytes> &want = b.heard[size_t(index)];
      ASSERT_EQ(Fli_frame_sound(sound.file, &heard), want.has_value()) << at;
      if (want) {
        EXPECT_EQ(heard.rate, c.first->rate) << at;
        EXPECT_EQ(Bytes(heard.samples, heard.samples + heard.count), *want) << at;
      }
      EXPECT_LE(sound.file->sound_buffer_size, FLI_SOUND_MAX_SAMPLES) << at;
    }
    PlaybackClose(plain);
    PlaybackClose(sound);
  }
}

// A reader that passes over the pictures (the window's read-ahead for the
// sound) lands where the DOS reader lands and keeps the same samples, through
// the ring frame and the return to the second frame.
TEST_P(SoundFiles, SkippingFramesGivesTheSoundReadingThemGives) {
  const Case &c = GetParam();
  const Built b = Build(c);
  TempFile soundFile(b.sound);
  Playback read;
  ASSERT_EQ(Open(read, Mode::dos, soundFile, b.sound), OpenResult::ok);
  Fli_fptr skip = Fli_open(soundFile.c_str());
  ASSERT_NE(skip, nullptr);
  const int frames = read.file->file_header.frame_count;
  const int64_t size = int64_t(b.sound.size());
  for (int step = 1, skipped = 0; step <= 2 * (frames + 1) + 1; ++step) {
    const std::string at = c.name + " step " + std::to_string(step);
    if (skipped > frames) {
      Fli_GotoSecondFrame(skip);
      skipped = 1;
    }
    ASSERT_GE(PlaybackStep(read), 0) << at;
    ASSERT_EQ(Fli_skip_next_frame(skip), 0) << at;
    ++skipped;
    EXPECT_EQ(std::min<int64_t>(_dos_tell(read.file->fh), size), std::min<int64_t>(_dos_tell(skip->fh), size)) << at;
    Fli_sound a{}, k{};
    ASSERT_EQ(Fli_frame_sound(read.file, &a), Fli_frame_sound(skip, &k)) << at;
    EXPECT_EQ(Bytes(a.samples, a.samples + a.count), Bytes(k.samples, k.samples + k.count)) << at;
  }
  Fli_close(skip);
  PlaybackClose(read);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SoundFiles, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case> &i) { return i.param.name; });

// Without a sound chunk right after the header every 16-byte header at a
// frame position is a frame, whatever its type; and a sound chunk inside a
// frame's body is a chunk the frame passes over, with no sound.
TEST(SoundFiles, ReadAsBeforeWithoutAFirstChunk) {
  File f = Plain(kFlc);
  const Bytes plain = f.Build();
  Bytes typed = plain;
  const size_t second = FLI_HEAD_SIZE + f.frames[0].size();
  typed[second + FLI_FRAME_AT_TYPE] = FLI_SOUND_TYPE & 0xFF;
  typed[second + FLI_FRAME_AT_TYPE + 1] = FLI_SOUND_TYPE >> 8;
  Bytes inner = f.frames[1];
  const Bytes chunk = SoundChunk(22050, Samples(40, 1));
  Append(inner, chunk);
  int32_t size = int32_t(inner.size());
  std::memcpy(&inner[0], &size, 4);
  inner[FLI_FRAME_AT_CHUNKS]++;
  f.frames[1] = inner;
  const Bytes inside = f.Build();
  for (const Bytes *other : std::vector<const Bytes *>{&typed, &inside}) {
    Playback a, b;
    ASSERT_EQ(PlaybackOpenBytes(a, plain.data(), plain.size()), OpenResult::ok);
    ASSERT_EQ(PlaybackOpenBytes(b, other->data(), other->size()), OpenResult::ok);
    Fli_sound s;
    EXPECT_FALSE(Fli_has_sound(b.file, &s));
    for (int step = 1; step <= 2 * (kPictures + 1); ++step) {
      ASSERT_EQ(PlaybackStep(a), PlaybackStep(b)) << step;
      ASSERT_EQ(std::memcmp(a.block, b.block, kPixelOffset + size_t(a.stride) * a.height), 0) << step;
      EXPECT_FALSE(Fli_frame_sound(b.file, &s)) << step;
    }
    PlaybackClose(a);
    PlaybackClose(b);
  }
}

}  // namespace
