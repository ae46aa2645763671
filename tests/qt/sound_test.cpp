// SPDX-License-Identifier: MIT
// The real window's sound under Xvfb, played into a private PulseAudio
// server's null sink and recorded there: the samples heard are the file's in
// playing order; a pause stops them, a step is silent, and after First play
// goes on with the first frame's sound.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <thread>

#include "flicwriter.h"
#include "sound_server.h"
#include "xsession.h"

namespace {

using xtest::XSession;

constexpr int kN = 6;
constexpr unsigned kRate = 22050, kCount = 2205;

// kN pictures and the ring frame, a chunk of kCount samples before each.
std::string SoundFile(const std::string &dir) {
  std::vector<flicw::Picture> pics;
  flicw::Palette pal{};
  for (int k = 0; k < 256; k++) pal[k] = {uint8_t(k * 32), 0x40, 0x80};
  for (int k = 1; k <= kN; k++) pics.emplace_back(64, 40, uint8_t(k));
  flicw::File f = flicw::Encode(flicw::kFli, pics, std::vector<flicw::Palette>(kN, pal));
  flicw::Bytes b = flicw::WithSound(f, kRate, {kCount});
  std::string path = dir + "/sound.fli";
  FILE *out = fopen(path.c_str(), "wb");
  fwrite(b.data(), 1, b.size(), out);
  fclose(out);
  return path;
}

// The chunk of read j as the player reads the frames: chunks 0 to kN (the
// ring frame's last), then from 1 again; and the picture it shows.
size_t Chunk(size_t j) { return j <= kN ? j : 1 + (j - kN - 1) % kN; }
int Picture(size_t j) { return Chunk(j) == kN ? 1 : int(Chunk(j)) + 1; }

// The samples n reads from the first frame make heard.
std::vector<uint8_t> Heard(size_t n) {
  std::vector<uint8_t> out;
  for (size_t j = 0; out.size() < n; j++) {
    size_t chunk = Chunk(j);
    flicw::Bytes s = flicw::Samples(kCount, uint8_t(chunk));
    out.insert(out.end(), s.begin(), s.end());
  }
  out.resize(n);
  return out;
}

// The runs of sound between silences of more than a fifth of a second,
// each without its silent samples (an underrun's gap is then no matter).
std::vector<std::vector<uint8_t>> Stretches(const std::vector<uint8_t> &rec) {
  std::vector<std::vector<uint8_t>> out;
  size_t quiet = kRate;
  for (uint8_t v : rec) {
    if (v == 0x80) {
      quiet++;
      continue;
    }
    if (quiet > kRate / 5) out.emplace_back();
    quiet = 0;
    out.back().push_back(v);
  }
  return out;
}

std::vector<uint8_t> Audible(const std::vector<uint8_t> &s) {
  std::vector<uint8_t> out;
  for (uint8_t v : s)
    if (v != 0x80) out.push_back(v);
  return out;
}

// Whether s is the start of what the file's reads make heard.
bool StartsTheFile(const std::vector<uint8_t> &s) {
  std::vector<uint8_t> file = Audible(Heard(s.size() * 2));
  return s.size() <= file.size() && std::equal(s.begin(), s.end(), file.begin());
}

TEST(RealWindowSound, PlaysTheFileThroughPauseStepAndFirst) {
  XSession x;
  ASSERT_TRUE(x.ok()) << "Xvfb or openbox did not start";
  xtest::SoundServer pulse(kRate);
  if (!pulse.ok()) GTEST_SKIP() << "no private PulseAudio server (pulseaudio, parec)";
  setenv("PULSE_SERVER", pulse.address().c_str(), 1);
  setenv("KAVREL_SPEED", "file", 1);
  pid_t pid = -1;
  unsigned long win = x.Open({KAVREL_PROGRAM, SoundFile(x.config())}, "^Kavrel \\[sound\\.fli\\]$", &pid);
  unsetenv("KAVREL_SPEED");
  unsetenv("PULSE_SERVER");
  ASSERT_NE(win, 0u);
  auto paused = [&] { return xtest::PausedFrame(x, win, "sound.fli", kN); };
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const int k = xtest::PauseWithSpace(x, win, "sound.fli", kN);
  ASSERT_NE(k, 0) << "Space did not pause";
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  x.Keys("Right");
  EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return paused() == k % kN + 1; }));
  x.Keys("Home");
  EXPECT_TRUE(xtest::WaitUntil(3000, [&] { return paused() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  x.Keys("space");
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  x.Keys("alt+F4");
  EXPECT_EQ(XSession::Wait(pid, 10000), 0);

  std::vector<std::vector<uint8_t>> heard = Stretches(pulse.StopRecording());
  ASSERT_EQ(heard.size(), 2u) << "the sound did not stop for the pause, or the step was heard";
  for (const std::vector<uint8_t> &s : heard) {
    EXPECT_GT(s.size(), kRate / 2);
    EXPECT_TRUE(StartsTheFile(s)) << "samples other than the file's, from its first frame on";
  }
  // Picture k was on show when the sound stopped: the sound of read k - 1
  // (or, with the server's latency, of the read next to it) was heard last.
  size_t last = heard[0].size() / kCount;
  EXPECT_TRUE(Picture(last) == k || Picture(last + 1) == k || (last > 0 && Picture(last - 1) == k))
      << "paused at picture " << k << " after " << heard[0].size() << " samples";
}

}  // namespace
