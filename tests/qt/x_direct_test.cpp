// SPDX-License-Identifier: MIT
// The client view on a real X display (Xvfb): the layer's pixels go to the
// window straight from its buffer, shared with the X server or not, only
// what is pushed is shown, and a buffer replaced or left behind by a
// destroyed window is never read again, by us or by the server.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/api/user.h"
#include "host/backends/qt/qt_backend.h"
#include "host/backends/qt/top_window.h"
#include "host/backends/qt/x_direct.h"
#include "xsession.h"

namespace {

host::qt::QtBackend *backend;

// Lets Qt map, expose and paint.
void Settle() {
  host::Event ev;
  for (int i = 0; i < 20; ++i) {
    while (backend->WaitEvent(0, &ev)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Client pixels in pages of their own, shared with the X server (a memfd)
// or not; Unmap takes them away from this process, so that a later read
// here ends the test with SIGSEGV.
struct Pages {
  size_t bytes;
  int fd = -1;
  uint32_t *pixels;
  Pages(int width, int height, uint32_t colour, bool shared) : bytes(size_t(width) * height * 4) {
    if (shared) {
      fd = memfd_create("x-direct-test", MFD_CLOEXEC);
      if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0) std::abort();
    }
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   shared ? MAP_SHARED : MAP_PRIVATE | MAP_ANONYMOUS, fd, 0);
    if (p == MAP_FAILED) std::abort();
    pixels = static_cast<uint32_t *>(p);
    std::fill_n(pixels, size_t(width) * height, colour);
  }
  ~Pages() { Unmap(); }
  void Unmap() {
    if (pixels) munmap(pixels, bytes);
    if (fd >= 0) close(fd);
    pixels = nullptr, fd = -1;
  }
  host::ClientPixels Of(int width, int height) const {
    return {pixels, int16_t(width), int16_t(height), width, fd};
  }
};

// What the X server shows in the client view, 0x00RRGGBB: read from the
// top-level window, which holds the view whether it has a window of its own
// or not.
std::vector<uint32_t> Shown(QWidget *view) {
  auto *c = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
  const int w = view->width(), h = view->height();
  const QPoint at = view->mapTo(view->window(), QPoint(0, 0));
  xcb_get_image_reply_t *r = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, uint32_t(view->window()->winId()),
                       int16_t(at.x()), int16_t(at.y()), uint16_t(w), uint16_t(h), ~0u),
      nullptr);
  std::vector<uint32_t> out;
  if (!r) return out;
  const auto *d = reinterpret_cast<const uint32_t *>(xcb_get_image_data(r));
  for (int i = 0; i < w * h; ++i) out.push_back(d[i] & 0xFFFFFF);
  std::free(r);
  return out;
}

host::WindowInfo Info(HWND hwnd, int16_t width, int16_t height) {
  host::WindowInfo info{};
  info.hwnd = hwnd;
  info.style = WS_OVERLAPPEDWINDOW;
  info.title = "Kavrel";
  info.clientWidth = width;
  info.clientHeight = height;
  return info;
}

TEST(XDirect, ShowsOnlyWhatIsPushedAndNeverReadsABufferLeftBehind) {
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared with the server" : "through the connection");
    const HWND hwnd = shared ? 1 : 2;
    backend->WindowCreated(Info(hwnd, 160, 100));
    backend->WindowShown(hwnd, true);
    host::qt::ClientView *view = backend->Window(hwnd)->client();
    ASSERT_TRUE(view->Direct());  // straight to X, not through Qt

    Pages first(160, 100, 0x123456, shared);
    backend->PixelsChanged(hwnd, RECT{0, 0, 160, 100}, first.Of(160, 100));
    Settle();
    EXPECT_EQ(view->Direct()->Attached(), shared);
    std::vector<uint32_t> px = Shown(view);
    ASSERT_EQ(px.size(), 160u * 100);
    EXPECT_EQ(px[0], 0x123456u);
    EXPECT_EQ(px[160 * 100 - 1], 0x123456u);

    // A pushed part shows; a change not pushed does not.
    for (int y = 20; y < 40; ++y) std::fill_n(first.pixels + y * 160 + 10, 20, 0xABCDEF);
    first.pixels[90 * 160 + 150] = 0xFF0000;
    backend->PixelsChanged(hwnd, RECT{10, 20, 30, 40}, first.Of(160, 100));
    Settle();
    px = Shown(view);
    EXPECT_EQ(px[20 * 160 + 10], 0xABCDEFu);
    EXPECT_EQ(px[39 * 160 + 29], 0xABCDEFu);
    EXPECT_EQ(px[39 * 160 + 30], 0x123456u);
    EXPECT_EQ(px[20 * 160 + 9], 0x123456u);
    EXPECT_EQ(px[90 * 160 + 150], 0x123456u);

    // A resize hands over a new buffer; the old one goes at once.
    Pages second(161, 101, 0x00FF00, shared);
    backend->SizeChanged(hwnd, 0, 0, 161, 101);
    backend->PixelsChanged(hwnd, RECT{0, 0, 161, 101}, second.Of(161, 101));
    first.Unmap();
    Settle();
    ASSERT_EQ(view->size(), QSize(161, 101));
    EXPECT_EQ(view->Direct()->Attached(), shared);
    view->update();  // painted again from the new buffer only
    Settle();
    px = Shown(view);
    ASSERT_EQ(px.size(), 161u * 101);
    EXPECT_EQ(px[0], 0x00FF00u);
    EXPECT_EQ(px[161 * 101 - 1], 0x00FF00u);

    backend->WindowDestroyed(hwnd);
    second.Unmap();
    Settle();
    EXPECT_FALSE(backend->Window(hwnd));
  }
}

// KAVREL_NO_X_DIRECT=1: painted through Qt, as on other platforms.
TEST(XDirect, CanBeTurnedOffAndThenPaintsThroughQt) {
  setenv("KAVREL_NO_X_DIRECT", "1", 1);
  backend->WindowCreated(Info(3, 160, 100));
  unsetenv("KAVREL_NO_X_DIRECT");
  backend->WindowShown(3, true);
  host::qt::ClientView *view = backend->Window(3)->client();
  EXPECT_FALSE(view->Direct());
  Pages pixels(160, 100, 0x345678, false);
  backend->PixelsChanged(3, RECT{0, 0, 160, 100}, pixels.Of(160, 100));
  Settle();
  std::vector<uint32_t> px = Shown(view);
  ASSERT_EQ(px.size(), 160u * 100);
  EXPECT_EQ(px[0], 0x345678u);
  EXPECT_EQ(px[160 * 100 - 1], 0x345678u);
  backend->WindowDestroyed(3);
  Settle();
}

// The layer makes its buffers shareable when the server takes them.
TEST(XDirect, TheServerTakesSharedBuffers) { EXPECT_TRUE(backend->SharedPixels()); }

}  // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  xtest::XSession x;
  if (!x.ok()) {
    std::printf("x_direct_test: skipped: no Xvfb display could be started\n");
    return 0;
  }
  setenv("DISPLAY", x.display().c_str(), 1);
  qputenv("QT_QPA_PLATFORM", "xcb");
  host::qt::QtBackend b(argc, argv);
  backend = &b;
  return RUN_ALL_TESTS();
}
