// SPDX-License-Identifier: MIT
// A backend may keep the client buffer it was last handed and read it at any
// time until it is handed another or the window is destroyed. This backend
// reads it at every call into it, so that under AddressSanitizer a buffer
// the layer freed too early is reported; and whenever the layer waits, the
// buffer held must be the window's current one.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>
#include <functional>

#include "fake_backend.h"
#include "host/user/state.h"

namespace {

class ReadingBackend : public FakeBackend {
 public:
  explicit ReadingBackend(bool shared) : shared_(shared) {}
  ~ReadingBackend() override { Read(); }
  bool SharedPixels() override { return shared_; }
  bool WaitEvent(host::Millis deadline, host::Event *ev) override {
    Read();
    for (const auto &[hwnd, px] : held_) {
      const host::detail::Window *w = host::detail::WindowOf(hwnd);
      EXPECT_TRUE(w != nullptr && px.pixels == w->pixels.data() && px.width == w->clientWidth &&
                  px.height == w->clientHeight && px.fd == w->pixels.fd())
          << "window " << hwnd << " holds a buffer that is not its own";
    }
    return FakeBackend::WaitEvent(deadline, ev);
  }
  void WindowShown(HWND h, bool v) override { Read(), FakeBackend::WindowShown(h, v); }
  void WindowDestroyed(HWND h) override {
    Read();
    held_.erase(h);
  }
  void SizeChanged(HWND h, int16_t ow, int16_t oh, int16_t cw, int16_t ch) override {
    Read(), FakeBackend::SizeChanged(h, ow, oh, cw, ch);
  }
  void MinimizedChanged(HWND h, bool m) override { Read(), FakeBackend::MinimizedChanged(h, m); }
  void PixelsChanged(HWND h, const RECT &r, const host::ClientPixels &p) override {
    Read();
    held_[h] = p;
    Read();
    FakeBackend::PixelsChanged(h, r, p);
  }
  void MessageSeen(HWND h, UINT m, WPARAM w, LPARAM l) override {
    Read(), FakeBackend::MessageSeen(h, m, w, l);
  }

 private:
  // Reads every held buffer; a shared one also through its file
  // descriptor, as a display server would, which must see the same pixels.
  void Read() {
    for (const auto &[hwnd, px] : held_) {
      for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x) sum_ = sum_ + px.pixels[size_t(y) * px.stride + x];
      EXPECT_EQ(px.fd >= 0, shared_ && px.width > 0 && px.height > 0) << "window " << hwnd;
      if (px.fd < 0) continue;
      const size_t bytes = size_t(px.stride) * px.height * 4;
      void *m = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, px.fd, 0);
      ASSERT_NE(m, MAP_FAILED) << "window " << hwnd;
      EXPECT_EQ(std::memcmp(m, px.pixels, bytes), 0) << "window " << hwnd;
      munmap(m, bytes);
    }
  }
  bool shared_;
  std::map<HWND, host::ClientPixels> held_;
  volatile uint32_t sum_ = 0;
};

LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

void ResizeMinimizeDestroyAndReset(bool shared) {
  auto owned = std::make_unique<ReadingBackend>(shared);
  ReadingBackend *b = owned.get();
  host::ResetLayer(std::move(owned), nullptr);
  HWND one = MakeWindow(Proc), two = MakeWindow(Proc);
  ShowWindow(one, SW_SHOWNORMAL);
  ShowWindow(two, SW_SHOWNORMAL);
  UpdateWindow(one);
  UpdateWindow(two);
  MSG msg;
  // Each step ends in the message loop, which paints and then waits until
  // the command queued behind the step's events arrives.
  auto step = [&](const std::function<void()> &f) {
    f();
    b->events.push_back(Ev(host::Event::kMenuCommand, two, 999));
    while (GetMessage(&msg, 0, 0, 0) && !(msg.message == WM_COMMAND && msg.wParam == 999))
      DispatchMessage(&msg);
  };
  step([&] { SetWindowPos(one, 0, 0, 0, 500, 400, SWP_NOMOVE); });
  step([&] { SetWindowPos(one, 0, 0, 0, 100, 80, SWP_NOMOVE); });
  step([&] { SetWindowPos(one, 0, 0, 0, 4, 4, SWP_NOMOVE); });  // no client area left
  step([&] { SetWindowPos(one, 0, 0, 0, 328, 246, SWP_NOMOVE); });
  step([&] { b->events.push_back(Ev(host::Event::kResized, one, 0, 640, 480)); });
  step([&] { ShowWindow(one, SW_MINIMIZE); });
  step([&] { SetWindowPos(one, 0, 0, 0, 200, 150, SWP_NOMOVE); });  // while minimized
  step([&] { ShowWindow(one, SW_RESTORE); });
  step([&] { DestroyWindow(one); });
  host::ResetLayer(nullptr, nullptr);  // window two still alive
}

// On the heap and in shared memory.
TEST(ClientBuffer, HeldBuffersStayReadableThroughResizesMinimizeDestroyAndReset) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "shared" : "on the heap");
    ResizeMinimizeDestroyAndReset(shared);
  }
}

}  // namespace
