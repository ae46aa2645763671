// SPDX-License-Identifier: MIT
// The sound of a file that carries it, on the headless sound device: what is
// heard, in order, and the picture on show beside it while playing, through
// pause, steps, seeks and mute; the pace it sets with and without a device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fixture.h"
#include "probe.h"
#include "tests/support/flicwriter.h"

using fixture::InChild;
using host::headless::Options;
using probe::Live;
using probe::Script;

namespace {

constexpr int kW = 16, kH = 8, kN = 6;
constexpr uint16_t kRate = 22050;

// kN pictures, picture k filled with index k, whose colour's red is 32 k; the
// ring frame shows picture 1 again. A sound chunk of counts[i % size]
// samples stands before each frame i.
std::string SoundFile(uint16_t type, const std::vector<size_t> &counts) {
  std::vector<flicw::Picture> pics;
  flicw::Palette pal{};
  for (int k = 0; k < 256; k++) pal[k] = {uint8_t(k * 32), 0x40, 0x80};
  for (int k = 1; k <= kN; k++) pics.emplace_back(kW, kH, uint8_t(k));
  flicw::File f = flicw::Encode(type, pics, std::vector<flicw::Palette>(kN, pal));
  return fixture::WriteTemp(type == flicw::kFlc ? "sound.flc" : "sound.fli",
                            flicw::WithSound(f, kRate, counts));
}

// The picture on show, from its red.
int Shown(const Live &live) {
  int red = int(live.main.Pixel(0, 0) >> 16);
  return (red + 16) / 32;
}

// The frames as the player reads them: 1 to kN, the ring frame (chunk kN),
// then from the second frame again. Each read's chunk and picture.
struct Read {
  size_t chunk;
  int picture;
};
Read NthRead(size_t j) {
  size_t chunk = j <= kN ? j : 1 + (j - kN - 1) % kN;
  return {chunk, chunk == kN ? 1 : int(chunk) + 1};
}

// The samples the reads from `from` on make heard, up to n of them.
std::vector<uint8_t> Heard(const std::vector<size_t> &counts, size_t from, size_t n) {
  std::vector<uint8_t> out;
  for (size_t j = from; out.size() < n; j++) {
    size_t chunk = NthRead(j).chunk;
    flicw::Bytes s = flicw::Samples(counts[chunk % counts.size()], uint8_t(chunk));
    out.insert(out.end(), s.begin(), s.end());
  }
  out.resize(n);
  return out;
}

// The read whose sound is heard after `heard` samples of a stream started at
// read `from`.
size_t ReadAt(const std::vector<size_t> &counts, size_t from, uint64_t heard) {
  size_t j = from;
  for (uint64_t start = 0;; j++) {
    start += counts[NthRead(j).chunk % counts.size()];
    if (start > heard) return j;
  }
}

// Looks every 5 ms for ms: the picture on show, the samples heard.
struct Look {
  int picture;
  uint64_t heard;
};
void LookEvery5Ms(Script &s, int ms, std::vector<Look> *looks) {
  for (int t = 0; t < ms; t += 5)
    s.AfterMs(5).Call([looks](const Live &live) { looks->push_back({Shown(live), live.soundHeard}); });
}

int Changes(const std::vector<Look> &looks) {
  int n = 0;
  for (size_t i = 1; i < looks.size(); i++) n += looks[i].picture != looks[i - 1].picture;
  return n;
}

probe::Run PlayAll(Script &s, const std::string &file, const Options &o = {}) {
  s.Close();
  probe::Run r = probe::Play({file}, s, o);
  EXPECT_FALSE(r.stepsLeft);
  EXPECT_TRUE(r.messageBoxes.empty());
  return r;
}

Options FilePace(const char *sound = "on") {
  Options o;
  o.settings = {{"Play/Pace", "file"}, {"Play/Speed", "0"}, {"Play/Sound", sound}};
  return o;
}

// Over 5 s the heard samples are the file's in playing order, the loop
// included, without a gap (also behind a chunk longer than what is kept
// queued ahead); each picture is on show while its sound is heard (up to the
// timer's look late), and the pictures come at rate / samples a chunk.
TEST(Sound, PicturesFollowTheSoundHeard) {
  const struct {
    uint16_t type;
    std::vector<size_t> counts;
  } cases[] = {{flicw::kFli, {2205}}, {flicw::kFlc, {1470}}, {flicw::kFlc, {1001, 1939}}, {flicw::kFli, {2205, 13000}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.counts[0]);
    EXPECT_EQ(0, InChild([&] {
      unsetenv("KAVREL_SPEED");
      std::string file = SoundFile(c.type, c.counts);
      std::vector<Look> looks;
      Script s;
      LookEvery5Ms(s, 5000, &looks);
      probe::Run r = PlayAll(s, file, FilePace());
      const uint64_t late = kRate * SOUND_TICK / 1000 + 1;
      for (const Look &l : looks) {
        int now = NthRead(ReadAt(c.counts, 0, l.heard)).picture;
        int before = NthRead(ReadAt(c.counts, 0, l.heard < late ? 0 : l.heard - late)).picture;
        ASSERT_TRUE(l.picture == now || l.picture == before) << l.heard << " heard, picture " << l.picture;
      }
      if (c.counts.size() == 1) {  // pictures a second: rate / samples a chunk
        double perSecond = double(kRate) / double(c.counts[0]);
        EXPECT_NEAR(Changes(looks), 5 * perSecond, 0.02 * 5 * perSecond);
      }
      EXPECT_EQ(r.sound.rate, kRate);
      EXPECT_EQ(r.sound.underruns, 0u);
      ASSERT_GE(r.sound.played.size(), 5u * kRate - late);
      EXPECT_EQ(r.sound.played, Heard(c.counts, 0, r.sound.played.size()));
    }));
  }
}

// Without a sound device, or muted, the pictures still come at the sound's
// pace; at the classic pace or at 2x they keep theirs. No sound is heard.
TEST(Sound, SilentPlayKeepsThePictures) {
  const struct {
    const char *name;
    bool device;
    const char *sound, *pace, *speed;
    double perSecond;  // pictures a second, 0: not checked
  } cases[] = {{"no device", false, "on", "file", "0", kRate / 1470.0},
               {"muted", true, "off", "file", "0", kRate / 1470.0},
               {"classic pace", true, "on", "classic", "0", 0},
               {"2x", true, "on", "file", "1", 2 * kRate / 1470.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, InChild([&] {
      unsetenv("KAVREL_SPEED");
      std::string file = SoundFile(flicw::kFlc, {1470});
      std::vector<Look> looks;
      Script s;
      LookEvery5Ms(s, 5000, &looks);
      Options o = FilePace(c.sound);
      o.soundDevice = c.device;
      o.settings["Play/Pace"] = c.pace;
      o.settings["Play/Speed"] = c.speed;
      probe::Run r = PlayAll(s, file, o);
      EXPECT_TRUE(r.sound.played.empty());
      EXPECT_GT(Changes(looks), 20);
      if (c.perSecond > 0) {
        EXPECT_NEAR(Changes(looks), 5 * c.perSecond, 0.02 * 5 * c.perSecond);
      }
    }));
  }
}

// Pause stops the sound at once, a step is silent, and play goes on with the
// sound of the picture on show; First and Last while playing start the sound
// again at their picture; mute and unmute likewise.
TEST(Sound, PauseStepsSeeksAndMuteKeepSoundWithPicture) {
  const std::vector<size_t> counts = {2205};
  const struct {
    const char *name;
    std::vector<UINT> keys;  // after 450 ms of play (picture 5), 70 ms apart
    size_t resumeRead;       // the read whose sound is heard first after them
  } cases[] = {{"pause, play", {VK_SPACE, VK_SPACE}, 4},
               {"pause, two steps, play", {VK_SPACE, VK_RIGHT, VK_RIGHT, VK_SPACE}, 6},
               {"pause, step back, play", {VK_SPACE, VK_LEFT, VK_SPACE}, 3},
               {"First while playing", {VK_HOME}, 0},
               {"Last while playing", {VK_END}, kN - 1},
               {"mute, unmute", {'M', 'M'}, 4}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, InChild([&] {
      unsetenv("KAVREL_SPEED");
      std::string file = SoundFile(flicw::kFli, counts);
      uint64_t before = 0;
      std::vector<uint64_t> between;  // heard after each key but the last
      int resumed = 0;
      Script s;
      s.AfterMs(450).Call([&](const Live &live) { before = live.soundHeard; });
      for (size_t i = 0; i + 1 < c.keys.size(); i++)
        s.Key(c.keys[i]).AfterMs(70).Call([&](const Live &live) { between.push_back(live.soundHeard); });
      s.Key(c.keys.back()).AfterMs(70).Call([&](const Live &live) { resumed = Shown(live); });
      s.AfterMs(1000).Call([](const Live &) {});
      probe::Run r = PlayAll(s, file, FilePace());
      EXPECT_EQ(before, 4u * 2205 + 2205 / 2);
      for (uint64_t heard : between) {
        EXPECT_EQ(heard, before);
      }
      EXPECT_EQ(resumed, NthRead(c.resumeRead).picture);
      const std::vector<uint8_t> &p = r.sound.played;
      ASSERT_GT(p.size(), before + 2205);
      EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + long(before)), Heard(counts, 0, before));
      EXPECT_EQ(std::vector<uint8_t>(p.begin() + long(before), p.end()),
                Heard(counts, c.resumeRead, p.size() - before));
      EXPECT_EQ(r.settings.at("Play/Sound"), "on");
    }));
  }
}

bool SoundChecked(const Live &live) {
  auto it = live.main.checks.find(IDM_SOUND);
  return it != live.main.checks.end() && it->second;
}

// Play > Sound shows its check mark, M switches it, and the next run starts
// muted after a run that ended muted.
TEST(Sound, MuteIsRemembered) {
  EXPECT_EQ(0, InChild([] {
    unsetenv("KAVREL_SPEED");
    std::string file = SoundFile(flicw::kFlc, {1470});
    bool checked = false;
    Script s;
    s.EnterMenu().Call([&](const Live &live) { checked = SoundChecked(live); });
    s.Key('M').AfterMs(500);
    s.Call([&](const Live &live) { EXPECT_FALSE(SoundChecked(live)); });
    probe::Run r1 = PlayAll(s, file, FilePace());
    EXPECT_TRUE(checked);
    EXPECT_EQ(r1.settings.at("Play/Sound"), "off");
    EXPECT_LT(r1.sound.played.size(), 1470u);

    Script again;
    again.AfterMs(500).EnterMenu().Call([](const Live &live) {
      EXPECT_FALSE(SoundChecked(live));
    });
    Options o;
    o.settings = r1.settings;
    probe::Run r2 = PlayAll(again, file, o);
    EXPECT_TRUE(r2.sound.played.empty());
  }));
}

}  // namespace
