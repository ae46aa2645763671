// The layer's state, its reset between runs, the timer tick, and the idle
// backend used when none is installed.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/program.h"
#include "state.h"

namespace host::detail {

namespace {

// No display, the real clock; with nothing left to wait for it ends the run.
class IdleBackend : public Backend {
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
  void WindowCreated(const WindowInfo &) override {}
  void WindowShown(HWND, bool) override {}
  void WindowDestroyed(HWND) override {}
  void TitleChanged(HWND, const std::string &) override {}
  void SizeChanged(HWND, int16_t, int16_t, int16_t, int16_t) override {}
  void MinimizedChanged(HWND, bool) override {}
  void EnabledChanged(HWND, bool) override {}
  void MenuCheckChanged(HWND, UINT, bool) override {}
  void PixelsChanged(HWND, const RECT &, const ClientPixels &) override {}
  void OpenMessageBox(int, const MessageBoxRequest &) override {}
  void OpenDialog(int, const DialogRequest &) override {}
  void OpenFileDialog(int, const FileDialogRequest &) override {}
  void CloseModal(int) override {}
  void ShowHelp(HWND, const std::string &, UINT, DWORD) override {}

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

unsigned TickFromEnv() {
  const char *s = std::getenv("KAVREL_TICK_MS");
  if (s == nullptr || *s == '\0') return 55;
  char *end = nullptr;
  unsigned long v = std::strtoul(s, &end, 10);
  return (*end == '\0' && v <= 60000) ? static_cast<unsigned>(v) : 55;
}

Layer *layer = nullptr;

}  // namespace

Layer &L() {
  if (layer == nullptr) {
    layer = new Layer;
    layer->backend = std::make_unique<IdleBackend>();
    layer->tickMs = TickFromEnv();
  }
  return *layer;
}

Backend &B() { return *L().backend; }

Window *Find(HWND hwnd) {
  Layer &l = L();
  auto it = l.windows.find(hwnd);
  return it == l.windows.end() ? nullptr : it->second.get();
}

}  // namespace host::detail

namespace host {

using namespace detail;

void ResetLayer(std::unique_ptr<Backend> backend, const RESMODULE *resources) {
  Layer &l = L();
  // Windows die quietly: no messages reach a program that has ended.
  l.windows.clear();
  l.order.clear();
  l.classes.clear();
  l.posted.clear();
  l.menus.clear();
  l.completed.clear();
  l.quit = l.terminating = false;
  l.quitCode = 0;
  l.active = 0;
  l.nextHwnd = 0x100;
  l.nextMenu = 0x10;
  l.nextRequest = 0;
  ResetGdi();
  ResetResources();
  l.backend.reset();
  l.backend = backend ? std::move(backend) : std::make_unique<IdleBackend>();
  l.tickMs = l.backend->TimerTick(TickFromEnv());
  l.resources = resources;
}

Backend *CurrentBackend() { return L().backend.get(); }

unsigned TimerTickMs() { return L().tickMs; }

void SetTimerTickMs(unsigned ms) { L().tickMs = ms; }

}  // namespace host
