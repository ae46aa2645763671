// SPDX-License-Identifier: MIT
// Frame counting for measurements of the real window. With KAVREL_DEBUG set,
// a run ends with one line on standard error: the timer messages delivered,
// the process's CPU time and the wall time since a window's client size last
// changed, so that a measurement starts after the window has taken its size
// (the wall time lets a script scale another process's CPU to that span).
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/resource.h>

#include "state.h"

namespace host::detail {

namespace {

unsigned long timerMessages = 0;
double cpuAtStart = 0;
int16_t width = 0, height = 0;

double CpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double WallSeconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Until a client size is set, the counts run from the start of the program.
double wallAtStart = WallSeconds();

}  // namespace

void CountTimerMessage() { ++timerMessages; }

void CountSizeChange(int16_t cw, int16_t ch) {
  timerMessages = 0;
  cpuAtStart = CpuSeconds();
  wallAtStart = WallSeconds();
  width = cw, height = ch;
}

void ReportCounts() {
  if (std::getenv("KAVREL_DEBUG") == nullptr) return;
  double cpu = CpuSeconds() - cpuAtStart, wall = WallSeconds() - wallAtStart;
  std::fprintf(stderr, "host: %lu timer messages, %.3f s CPU at client size %dx%d, %.3f s wall\n",
               timerMessages, cpu, width, height, wall);
}

}  // namespace host::detail
