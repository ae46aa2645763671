// SPDX-License-Identifier: MIT
// A long session: an animation that changes its palette on every frame plays
// for 200,000 ticks (over three hours at the classic tick). Every paint
// succeeds, and neither memory nor the layer's live objects grow.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>

#include "fixture.h"
#include "host/testing.h"
#include "probe.h"

using fixture::InChild;
using probe::Live;
using probe::Script;

namespace {

constexpr unsigned kTicks = 200000;

// Four frames of 16 x 8, each with a palette of its own.
fixture::Bytes PaletteEveryFrame() {
  std::vector<fixture::Frame> frames;
  for (int k = 1; k <= 4; k++) {
    fixture::Frame f = {fixture::Palette([k](int i) { return uint32_t(i * 0x010203 + k * 0x404040); })};
    f.push_back(k == 1 ? fixture::Fill(16, 8, 1) : fixture::Block(k, 0, 1, 1, uint8_t(k)));
    frames.push_back(f);
  }
  return fixture::Fli(16, 8, 3, frames);
}

struct Sample {
  unsigned ticks = 0;
  host::LiveObjects objects{};
  unsigned openFiles = 0;
  long residentKiB = 0;
};

unsigned OpenFiles() {
  unsigned n = 0;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (readdir(d)) n++;
    closedir(d);
  }
  return n;
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  std::ifstream("/proc/self/statm") >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

Sample Take(const Live &live) {
  return Sample{live.ticks, host::CountLiveObjects(), OpenFiles(), ResidentKiB()};
}

std::string Describe(const Sample &s) {
  const host::LiveObjects &o = s.objects;
  char text[256];
  std::snprintf(text, sizeof text,
                "tick %u: windows %u menus %u DCs %u palettes %u timers %u modals %u "
                "global blocks %u open files %u resident %ld KiB",
                s.ticks, o.windows, o.menus, o.dcs, o.palettes, o.timers, o.modals,
                o.globalBlocks, s.openFiles, s.residentKiB);
  return text;
}

TEST(Soak, APaletteOnEveryFrameFor200000TicksPaintsEveryFrameAndGrowsNothing) {
  std::string path = fixture::WriteTemp("soak.fli", PaletteEveryFrame());
  EXPECT_EQ(0, InChild([&] {
    Sample first, warm, last;
    long wrongPixels = -1;
    Script s;
    s.AfterTicks(1).Call([&](const Live &l) { first = Take(l); });
    s.AfterTicks(9999).Call([&](const Live &l) { warm = Take(l); });
    s.AfterTicks(kTicks - 10000).Call([&](const Live &l) {
      last = Take(l);
      wrongPixels = probe::Inspect(l.main).wrongPixels;
    });
    s.Close();
    s.StopAfterTicks(kTicks + 10);  // a message box would keep the window from closing
    host::headless::Options options;
    options.recordMessages = false;
    options.maxVirtualMs = host::kNoDeadline;
    auto start = std::chrono::steady_clock::now();
    probe::Run r =
        host::headless::RunWinMain({probe::Self(), path}, &resources, WinMain, s, options);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("soak: %u ticks in %.1f s, peak RSS %ld KiB\n  %s\n  %s\n  %s\n", r.ticks, seconds,
                usage.ru_maxrss, Describe(first).c_str(), Describe(warm).c_str(),
                Describe(last).c_str());

    EXPECT_FALSE(r.stepsLeft);
    EXPECT_EQ(r.ticks, kTicks);
    EXPECT_EQ(r.main.title, "Kavrel [soak.fli]");
    ASSERT_TRUE(r.messageBoxes.empty()) << r.messageBoxes[0].text << " after " << r.ticks << " ticks";
    EXPECT_EQ(wrongPixels, 0) << "the last frame is not on the screen";
    EXPECT_EQ(last.objects, first.objects) << Describe(first) << "\n" << Describe(last);
    EXPECT_LE(last.objects.palettes, 1u);
    EXPECT_EQ(last.openFiles, first.openFiles);
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps freed blocks in quarantine (256 MiB by
    // default), so resident memory grows there whatever the program does;
    // the plain build checks it.
    std::printf("  resident memory not checked under the address sanitizer\n");
#else
    EXPECT_LE(last.residentKiB, warm.residentKiB + 256) << "memory grows";
#endif
  }));
}

}  // namespace
