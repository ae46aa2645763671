// SPDX-License-Identifier: MIT
// flictool on files that carry sound chunks: sound writes their samples as a
// WAV, exactly, and agrees with ffmpeg as a black box; info says the rate,
// the samples a chunk and the length; gif and webp say once that the sound
// is left out and time the frames by the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/check.h"
#include "check/check_window.h"
#include "flic/decode/sound.h"
#include "flicwriter.h"
#include "readback.h"
#include "run_process.h"
#include "sound/sound_walk.h"
#include "sound/wav.h"

namespace {

using namespace flicw;
namespace fs = std::filesystem;

File Pictures(uint16_t type, bool ring = true) {
  std::vector<Picture> pics;
  std::vector<Palette> pals;
  for (int k = 0; k < 3; ++k) {
    Picture pic(24, 10);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 24; ++x) pic.at(x, y) = uint8_t((x + y * k) % 6 + k);
    pics.push_back(pic);
    Palette pal{};
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = {uint8_t(i), uint8_t(50 * k), uint8_t(i ^ 0x55)};
    pals.push_back(pal);
  }
  File f = Encode(type, pics, pals);
  f.header.speed = 70;  // not the sound's period, which must win
  if (!ring) f.frames.pop_back();
  return f;
}

struct Case {
  std::string name;
  Bytes file;
  uint16_t rate;
  Bytes samples;  // what the WAV holds
  std::optional<Bytes> oracle = std::nullopt;  // what ffmpeg gives, when not the same
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

std::vector<Case> Cases() {
  std::vector<Case> cs;
  const File flc = Pictures(kFlc), fli = Pictures(kFli), open = Pictures(kFlc, false);
  cs.push_back({"flc_2205", WithSound(flc, 22050, {2205}), 22050, SoundOf(4, {2205})});
  cs.push_back({"fli_1470", WithSound(fli, 22050, {1470}), 22050, SoundOf(4, {1470})});
  cs.push_back({"odd_sizes", WithSound(flc, 11025, {1, 333, 7, 2207}), 11025, SoundOf(4, {1, 333, 7, 2207})});
  cs.push_back({"chunk_at_the_end", WithSound(open, 22050, {1470}, 1), 22050, SoundOf(4, {1470})});
  Case cut{"chunk_cut_by_the_end", WithSound(open, 22050, {1470}, 1), 22050, SoundOf(4, {1470})};
  cut.file.resize(cut.file.size() - 1000);
  cut.samples.resize(cut.samples.size() - 1000);
  cut.oracle = SoundOf(3, {1470});  // ffmpeg leaves the cut chunk out whole; the readers play what it holds
  cs.push_back(cut);
  return cs;
}

fs::path Dir() {
  const fs::path d = fs::temp_directory_path() / ("kavrel-sound-" + std::to_string(::getpid()));
  fs::create_directories(d);
  return d;
}

class Sound : public testing::TestWithParam<Case> {};

TEST_P(Sound, WavHoldsTheChunksSamplesAtTheRate) {
  const Case &c = GetParam();
  TempFile in(c.file);
  const fs::path wav = Dir() / (c.name + ".wav");
  ProcessResult r = RunProcess({FLICTOOL, "sound", in.path(), wav.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(ReadWhole(wav.c_str(), bytes));
  uint32_t rate = 0;
  std::vector<uint8_t> samples;
  std::string why;
  ASSERT_TRUE(WavParse(bytes, &rate, &samples, &why)) << why;
  EXPECT_EQ(rate, c.rate);
  EXPECT_EQ(samples, c.samples);
  fs::remove(wav);
}

TEST_P(Sound, FfmpegGivesTheSameSamples) {
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "skipped: no ffmpeg on PATH";
  const Case &c = GetParam();
  TempFile in(c.file);
  const fs::path raw = Dir() / (c.name + ".u8");
  std::ofstream{raw};  // RunProcess writes into a file that exists
  RunOptions o;
  o.stdout_path = raw.c_str();
  ProcessResult r = RunProcess({"/bin/sh", "-c", "exec ffmpeg \"$@\"", "ffmpeg", "-nostdin", "-v", "error", "-i", in.path(), "-map", "0:a", "-f", "u8", "-"}, o);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<uint8_t> theirs;
  ASSERT_TRUE(ReadWhole(raw.c_str(), theirs));
  EXPECT_EQ(theirs, c.oracle.value_or(c.samples));
  fs::remove(raw);
}

INSTANTIATE_TEST_SUITE_P(Files, Sound, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case> &i) { return i.param.name; });

TEST(SoundCommand, RefusesAFileWithoutSoundToPlay) {
  const struct {
    const char *name;
    Bytes file;
    const char *says;
  } cases[] = {{"no sound", Pictures(kFlc).Build(), "carries no sound"},
               {"rate 0", WithSound(Pictures(kFlc), 0, {100}), "rate is 0"},
               {"first chunk empty", WithSound(Pictures(kFlc), 22050, {0, 100}), "no samples the player plays"}};
  for (const auto &c : cases) {
    TempFile in(c.file);
    const fs::path wav = Dir() / "refused.wav";
    ProcessResult r = RunProcess({FLICTOOL, "sound", in.path(), wav.string()});
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    EXPECT_FALSE(fs::exists(wav)) << c.name;
  }
}

// A chunk longer than the player keeps is left out of the WAV as the player
// leaves it out, and said once.
TEST(SoundCommand, LeavesOutAChunkThePlayerLeavesOut) {
  const std::vector<size_t> counts{2205, FLI_SOUND_MAX_SAMPLES + 1};
  TempFile in(WithSound(Pictures(kFlc), 22050, counts));
  const fs::path wav = Dir() / "left-out.wav";
  ProcessResult r = RunProcess({FLICTOOL, "sound", in.path(), wav.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("2 sound chunks of more than 1048576 samples left out"), std::string::npos) << r.err;
  std::vector<uint8_t> bytes, samples;
  ASSERT_TRUE(ReadWhole(wav.c_str(), bytes));
  uint32_t rate = 0;
  std::string why;
  ASSERT_TRUE(WavParse(bytes, &rate, &samples, &why)) << why;
  Bytes want = SoundOf(1, counts), third = SoundOf(3, counts);
  want.insert(want.end(), third.end() - 2205, third.end());  // chunks 1 and 3
  EXPECT_EQ(samples, want);
  fs::remove(wav);
}

TEST(SoundCommand, InfoSaysRateSamplesAChunkAndLength) {
  TempFile in(WithSound(Pictures(kFlc), 22050, {2205}));
  ProcessResult r = RunProcess({FLICTOOL, "info", in.path()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char *line : {"sound rate 22050\n", "sound samples a chunk 2205\n", "sound chunks 4\n",
                           "sound length 8820 samples 0.400 s\n", "frame rate 10.000 a second",
                           "sound offset 128 samples 2205\nframe 1 offset 2349 ", "4 frames in the file"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
  // --json gives the same figures.
  r = RunProcess({FLICTOOL, "info", "--json", in.path()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const nlohmann::json j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["sound"], true);
  EXPECT_EQ(j["sound_rate"], 22050);
  EXPECT_EQ(j["sound_samples_a_chunk"], 2205);
  EXPECT_EQ(j["sound_chunks"], 4);
  EXPECT_EQ(j["sound_samples"], 8820);
  TempFile silent(Pictures(kFlc).Build());
  r = RunProcess({FLICTOOL, "info", "--json", silent.path()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out).count("sound_rate"), 0u) << r.out;
}

// The pictures are those of the file without its sound, each shown for the
// sound's period: 1470 samples at 22050 Hz are 1/15 s.
TEST(SoundCommand, GifAndWebpSayTheSoundIsLeftOutAndKeepItsPace) {
  const File plain = Pictures(kFlc);
  TempFile withSound(WithSound(plain, 22050, {1470})), without(plain.Build());
  for (const char *kind : {"gif", "webp"}) {
    const fs::path out = Dir() / (std::string("paced.") + kind), ref = Dir() / (std::string("ref.") + kind);
    ProcessResult r = RunProcess({FLICTOOL, kind, withSound.path(), out.string()});
    ASSERT_EQ(r.exit_code, 0) << kind << ": " << r.err;
    const size_t at = r.err.find("sound is left out");
    EXPECT_NE(at, std::string::npos) << kind << ": " << r.err;
    EXPECT_EQ(r.err.find("sound is left out", at + 1), std::string::npos) << kind << ": said twice: " << r.err;
    ASSERT_EQ(RunProcess({FLICTOOL, kind, without.path(), ref.string()}).exit_code, 0);
    const bool gif = std::string(kind) == "gif";
    const Animation a = gif ? ReadGif(out.string()) : ReadWebp(out.string());
    const Animation b = gif ? ReadGif(ref.string()) : ReadWebp(ref.string());
    ASSERT_EQ(a.frames.size(), b.frames.size()) << kind;
    int64_t total = 0;
    for (size_t i = 0; i < a.frames.size(); ++i) {
      EXPECT_EQ(a.frames[i].rgb, b.frames[i].rgb) << kind << " frame " << i;
      const int64_t d = a.frames[i].duration, unit = gif ? 10 : 1;  // gif: centiseconds
      EXPECT_TRUE(d * unit * 15 >= 1000 - 15 * unit && d * unit * 15 <= 1000 + 15 * unit) << kind << " frame " << i << ": " << d;
      total += d * unit;
    }
    EXPECT_EQ(total, 200) << kind;  // 3 frames of 1/15 s
    fs::remove(out);
    fs::remove(ref);
  }
}

}  // namespace

namespace {

// flictool check steps over the sound chunks as the readers do, checks their
// bounds and rate, and plays the ring frame through them, whatever the size
// of the window it reads the file through.
TEST(SoundCheck, ChunksBoundsRateAndTheRingFrame) {
  const File plain = Pictures(kFlc);
  File broken = plain;
  broken.frames.back() = Frame({Black()});
  Bytes cut = WithSound(Pictures(kFlc, false), 22050, {1470}, 1);
  cut.resize(cut.size() - 1000);
  Bytes rates = WithSound(plain, 22050, {1470});
  rates[FLI_HEAD_SIZE + FLI_SOUND_HEAD_SIZE + 1470 + plain.frames[0].size() + FLI_FRAME_AT_PAD] = 0x11;
  const struct {
    const char *name;
    Bytes file;
    std::vector<std::string> kinds;
  } cases[] = {
      {"whole", WithSound(plain, 22050, {2205}), {}},
      {"ring frame", WithSound(broken, 22050, {2205}), {"ring_frame"}},
      {"cut chunk", cut, {"file_size", "sound_chunk", "truncated"}},
      {"rate 0", WithSound(plain, 0, {300}), {"sound_chunk"}},
      {"another rate", rates, {"sound_chunk"}},
      {"too long", WithSound(plain, 22050, {FLI_SOUND_MAX_SAMPLES + 1}), {"sound_chunk", "sound_chunk", "sound_chunk", "sound_chunk"}},
  };
  for (const auto &c : cases)
    for (size_t window : {FileWindow::kBytes, size_t{200}}) {
      TempFile in(c.file);
      const CheckReport r = CheckFile(in.path(), window);
      std::vector<std::string> kinds;
      for (const CheckProblem &p : r.problems) kinds.push_back(p.kind);
      EXPECT_EQ(kinds, c.kinds) << c.name << " window " << window << ": " << ReportLine(r);
      for (const std::string &note : r.notes)
        EXPECT_EQ(note.find("ring frame is not compared"), std::string::npos) << c.name << ": " << note;
    }
}

}  // namespace

namespace {

// The chunks' places and samples as the readers find them.
std::vector<std::pair<uint32_t, Bytes>> ChunksOf(const Bytes &file) {
  std::vector<std::pair<uint32_t, Bytes>> out;
  for (const SoundChunkAt &c : WalkSound(file.data(), file.size()).chunks)
    out.push_back({c.before, Bytes(c.samples, c.samples + c.held)});
  return out;
}

// unpack writes sound.wav and flic.json's chunk list; pack puts each chunk
// back before the frame it stood before, with the same samples, and the
// pictures are as before.
TEST(SoundFolder, UnpackThenPackKeepsEveryChunkInPlace) {
  for (const Case &c : Cases()) {
    TempFile in(c.file);
    const fs::path dir = Dir() / ("unpacked-" + c.name), packed = Dir() / (c.name + ".flc");
    fs::remove_all(dir);
    ProcessResult r = RunProcess({FLICTOOL, "unpack", in.path(), dir.string()});
    ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    EXPECT_TRUE(fs::exists(dir / "sound.wav")) << c.name;
    r = RunProcess({FLICTOOL, "pack", dir.string(), packed.string()});
    ASSERT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    std::vector<uint8_t> out;
    ASSERT_TRUE(ReadWhole(packed.c_str(), out));
    EXPECT_EQ(ChunksOf(out), ChunksOf(c.file)) << c.name;
    const Decoded a = DecodeFrames(in.path()), b = DecodeFrames(packed.string());
    ASSERT_TRUE(a.error.empty() && b.error.empty()) << c.name << ": " << a.error << b.error;
    EXPECT_EQ(a.frames, b.frames) << c.name;
    // Whole chunks, whatever the file had: only what the original shows too (no ring frame) is left.
    const CheckReport was = CheckFile(in.path()), now = CheckFile(packed.string());
    for (const CheckProblem &p : now.problems) {
      EXPECT_NE(p.kind, "sound_chunk") << c.name << ": " << ReportLine(now);
      EXPECT_TRUE(std::any_of(was.problems.begin(), was.problems.end(),
                              [&](const CheckProblem &q) { return q.kind == p.kind; }))
          << c.name << ": " << ReportLine(now);
    }
    fs::remove_all(dir);
    fs::remove(packed);
  }
}

// A 12-byte header puts the first frame where a full header ends, so its
// pixels may hold what looks like a sound chunk there: none is read, and
// unpack and pack keep those bytes as pixels.
TEST(SoundFolder, AShortHeadFileHasNoSoundWhateverItsBytesAtTheHeadersEnd) {
  File f;
  f.shortHead = true;
  f.header.width = 24;
  f.header.height = 10;
  f.header.frames = 1;
  Picture pic(24, 10, 3);
  // The frame's pixels start at 12 + 16 + 6: offset 128 is pixel 94, where
  // a sound chunk's count (20), type and rate (22050) would fall.
  const size_t at = FLI_HEAD_SIZE - (FLI_SHORT_HEAD_SIZE + FLI_FRAME_HEAD_SIZE + 6);
  for (size_t i = 0; i < 4; ++i) pic.pixels[at + i] = i == 0 ? 20 : 0;
  pic.pixels[at + FLI_FRAME_AT_TYPE] = pic.pixels[at + FLI_FRAME_AT_TYPE + 1] = 0xAA;
  pic.pixels[at + FLI_FRAME_AT_PAD] = 0x22, pic.pixels[at + FLI_FRAME_AT_PAD + 1] = 0x56;
  f.frames = {Frame({Copy(pic)})};
  const Bytes bytes = f.Build();
  ASSERT_EQ(Fli_le16(bytes.data() + FLI_HEAD_SIZE + FLI_FRAME_AT_TYPE), FLI_SOUND_TYPE);
  TempFile in(bytes);
  const fs::path wav = Dir() / "short.wav", dir = Dir() / "unpacked-short", packed = Dir() / "short.fli";
  ProcessResult r = RunProcess({FLICTOOL, "sound", in.path(), wav.string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("carries no sound"), std::string::npos) << r.err;
  fs::remove_all(dir);
  r = RunProcess({FLICTOOL, "unpack", in.path(), dir.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir / "sound.wav"));
  r = RunProcess({FLICTOOL, "pack", dir.string(), packed.string()});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const Decoded a = DecodeFrames(in.path()), b = DecodeFrames(packed.string());
  ASSERT_TRUE(a.error.empty() && b.error.empty()) << a.error << b.error;
  EXPECT_EQ(a.frames, b.frames);
  fs::remove_all(dir);
  fs::remove(packed);
}

TEST(SoundFolder, PackRefusesASoundThatDoesNotMatchItsList) {
  TempFile in(WithSound(Pictures(kFlc), 22050, {300}));
  const fs::path dir = Dir() / "unpacked-bad";
  const struct {
    const char *name;
    std::function<void(Bytes &wav, std::string &json)> spoil;
    const char *says;
  } cases[] = {
      {"another rate", [](Bytes &wav, std::string &) { wav[24] = 0x44; }, "is not flic.json's"},
      {"fewer samples", [](Bytes &wav, std::string &) { wav.resize(wav.size() - 400); }, "a chunk runs past"},
      {"more samples", [](Bytes &, std::string &json) {
         json.replace(json.find("\"samples\": 300"), 14, "\"samples\": 299");
       }, "holds more samples"},
      {"out of order", [](Bytes &, std::string &json) {
         json.replace(json.find("\"before_frame\": 3"), 17, "\"before_frame\": 1");
       }, "in file order"},
  };
  for (const auto &c : cases) {
    fs::remove_all(dir);
    ASSERT_EQ(RunProcess({FLICTOOL, "unpack", in.path(), dir.string()}).exit_code, 0);
    std::vector<uint8_t> wav, jsonBytes;
    ASSERT_TRUE(ReadWhole((dir / "sound.wav").c_str(), wav) && ReadWhole((dir / "flic.json").c_str(), jsonBytes));
    std::string json(jsonBytes.begin(), jsonBytes.end());
    c.spoil(wav, json);
    std::ofstream((dir / "sound.wav"), std::ios::binary).write(reinterpret_cast<const char *>(wav.data()), std::streamsize(wav.size()));
    std::ofstream((dir / "flic.json")) << json;
    const fs::path out = Dir() / "refused.flc";
    ProcessResult r = RunProcess({FLICTOOL, "pack", dir.string(), out.string()});
    EXPECT_EQ(r.exit_code, 2) << c.name;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    EXPECT_FALSE(fs::exists(out)) << c.name;
  }
  fs::remove_all(dir);
}

}  // namespace
