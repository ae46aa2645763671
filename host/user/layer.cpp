// SPDX-License-Identifier: MIT
// The layer's state, its reset between runs, the timer tick, and the idle
// backend used when none is installed.
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "host/backends/quiet_backend.h"
#include "host/base/kernel.h"
#include "host/gdi/objects.h"
#include "host/program.h"
#include "host/testing.h"
#include "state.h"

namespace host::detail {

namespace {

// No display, the real clock; with nothing left to wait for it ends the run.
class IdleBackend : public QuietBackend {
 public:
  Millis Now() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now() - start_).count();
  }
  bool WaitEvent(Millis deadline, Event *ev) override {
    if (deadline == kNoDeadline) {
      ev->kind = Event::kTerminate;
      return true;
    }
    Millis now = Now();
    if (deadline > now) std::this_thread::sleep_for(std::chrono::milliseconds(deadline - now));
    return false;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

constexpr unsigned kClassicTick = 55;

// KAVREL_TICK_MS: a whole number of milliseconds from 0 to 60000; unset or
// empty, the classic tick. Anything else is reported on standard error, once
// for each value, and the classic tick is used.
unsigned TickFromEnv() {
  const char *s = std::getenv("KAVREL_TICK_MS");
  if (s == nullptr || *s == '\0') return kClassicTick;
  char *end = nullptr;
  errno = 0;
  unsigned long v = std::isdigit(static_cast<unsigned char>(*s)) ? std::strtoul(s, &end, 10) : 0;
  if (end != nullptr && *end == '\0' && errno == 0 && v <= 60000) return static_cast<unsigned>(v);
  static std::string reported;
  if (reported != s) {
    reported = s;
    std::fprintf(stderr,
                 "kavrel: KAVREL_TICK_MS=\"%s\" is not a number of milliseconds from 0 to 60000;"
                 " using %u\n",
                 s, kClassicTick);
  }
  return kClassicTick;
}

Layer *layer = nullptr;

}  // namespace

Layer &TheLayer() {
  if (layer == nullptr) {
    layer = new Layer;
    layer->backend = std::make_unique<IdleBackend>();
    layer->tickMs = TickFromEnv();
  }
  return *layer;
}

Backend &TheBackend() { return *TheLayer().backend; }

Window *WindowOf(HWND hwnd) {
  Layer &l = TheLayer();
  auto it = l.windows.find(hwnd);
  return it == l.windows.end() ? nullptr : it->second.get();
}

}  // namespace host::detail

namespace host {

using namespace detail;

void ResetLayer(std::unique_ptr<Backend> backend, const RESMODULE *resources) {
  Layer &l = TheLayer();
  // The backend goes before the client buffers it may read; windows die
  // quietly: no messages reach a program that has ended.
  l.backend.reset();
  l.windows.clear();
  l.order.clear();
  l.classes.clear();
  l.posted.clear();
  l.menus.clear();
  l.completed.clear();
  l.drops.clear();
  l.hdrops = HandlePool(1, 0xFFFF);
  l.keyModifiers = 0;
  l.quit = l.terminating = false;
  l.quitCode = 0;
  l.soundOpen = false;
  l.active = 0;
  l.hwnds = HandlePool(0x100, 0xFFFF);
  l.hmenus = HandlePool(0x10, 0xFFFF);
  l.requests = HandlePool(1, 0xFFFF);
  ResetDCs();
  ResetPalettes();
  ResetResources();
  l.backend = backend ? std::move(backend) : std::make_unique<IdleBackend>();
  l.tickMs = l.backend->TimerTick(TickFromEnv());
  l.resources = resources;
}

Backend *CurrentBackend() { return TheLayer().backend.get(); }

LiveObjects CountLiveObjects() {
  Layer &l = TheLayer();
  LiveObjects n{};
  n.windows = static_cast<unsigned>(l.windows.size());
  n.menus = static_cast<unsigned>(l.menus.size());
  n.dcs = LiveDCs();
  n.palettes = LivePalettes();
  for (const auto &w : l.windows) n.timers += static_cast<unsigned>(w.second->timers.size());
  n.modals = l.requests.Live();
  n.globalBlocks = GlobalBlocksInUse();
  return n;
}

unsigned TimerTickMs() { return TheLayer().tickMs; }

void SetTimerTickMs(unsigned ms) { TheLayer().tickMs = ms; }

}  // namespace host
