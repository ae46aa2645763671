// SPDX-License-Identifier: MIT
#include "x_direct.h"

#include <fcntl.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host::qt {

namespace {

// The X connection, when the pixels may go straight to X windows.
xcb_connection_t *Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb") ||
      qGuiApp->devicePixelRatio() != 1.0 || std::getenv("KAVREL_NO_X_DIRECT"))
    return nullptr;
  auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// MIT-SHM 1.2 or later takes a segment as a file descriptor.
bool ServerTakesFd(xcb_connection_t *c) {
  static int answer = -1;  // asked once
  if (answer < 0) {
    answer = 0;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xcb_shm_id);
    if (ext && ext->present) {
      xcb_shm_query_version_reply_t *v =
          xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
      answer = v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 2));
      std::free(v);
    }
  }
  return answer == 1;
}

// Whether pixels of window's visual and depth are 0x00RRGGBB in 32 bits,
// least significant byte first.
bool SameLayout(xcb_connection_t *c, uint32_t window, uint8_t *depth) {
  xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  xcb_get_window_attributes_reply_t *a =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  bool same = false;
  if (g && a && g->depth == 24) {
    const xcb_setup_t *setup = xcb_get_setup(c);
    bool bpp32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
      if (f.data->depth == 24) bpp32 = f.data->bits_per_pixel == 32;
    bool rgb = false;
    for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
      for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
          if (v.data->visual_id == a->visual)
            rgb = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                  v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    same = bpp32 && rgb && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    *depth = g->depth;
  }
  std::free(g);
  std::free(a);
  return same;
}

}  // namespace

bool XSharesPixels() {
  xcb_connection_t *c = Connection();
  return c && ServerTakesFd(c);
}

std::unique_ptr<XDirect> XDirect::Make(QWidget *w) {
  xcb_connection_t *c = Connection();
  if (!c) return nullptr;
  w->setAttribute(Qt::WA_NativeWindow);
  const uint32_t window = uint32_t(w->winId());
  uint8_t depth = 0;
  if (!window || !SameLayout(c, window, &depth)) return nullptr;
  return std::unique_ptr<XDirect>(new XDirect(c, w, window, depth));
}

XDirect::XDirect(xcb_connection_t *c, QWidget *w, uint32_t window, uint8_t depth)
    : c_(c), widget_(w), window_(window), gc_(xcb_generate_id(c)), depth_(depth) {
  const uint32_t values[] = {0xFFFFFF, 0};  // white for what lies outside the buffer
  xcb_create_gc(c_, gc_, window_, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
}

XDirect::~XDirect() {
  Detach();
  xcb_free_gc(c_, gc_);
  xcb_flush(c_);
}

void XDirect::Detach() {
  if (segment_) xcb_shm_detach(c_, segment_);
  segment_ = 0;
}

void XDirect::SetBuffer(const ClientPixels &pixels) {
  if (pixels.pixels == pixels_.pixels && pixels.width == pixels_.width &&
      pixels.height == pixels_.height && pixels.stride == pixels_.stride && pixels.fd == pixels_.fd)
    return;
  Detach();
  pixels_ = pixels;
  if (pixels.fd < 0 || !pixels.pixels || !ServerTakesFd(c_)) return;
  // The server keeps its own mapping of the memory: the layer may free the
  // buffer once it has handed over another, before this one is detached.
  const int fd = fcntl(pixels.fd, F_DUPFD_CLOEXEC, 0);  // the request takes it away
  if (fd < 0) return;
  const uint32_t segment = xcb_generate_id(c_);
  xcb_generic_error_t *error = xcb_request_check(c_, xcb_shm_attach_fd_checked(c_, segment, fd, 1));
  if (error) std::free(error);  // e.g. a server on another machine: through the connection
  else segment_ = segment;
}

void XDirect::Put(const QRegion &region) {
  window_ = uint32_t(widget_->winId());  // Qt may have made the window again
  QRect buffer(0, 0, std::max<int>(pixels_.width, 0), std::max<int>(pixels_.height, 0));
  if (!pixels_.pixels) buffer = QRect();
  bool fromSegment = false;
  for (const QRect &part : region) {
    const QRect r = part & buffer;
    // Outside the layer's pixels (the window is larger until the layer has
    // answered a resize): the window background.
    if (r != part) {
      for (const QRect &rest : QRegion(part) - QRegion(r)) {
        const xcb_rectangle_t fill = {int16_t(rest.x()), int16_t(rest.y()),
                                      uint16_t(rest.width()), uint16_t(rest.height())};
        xcb_poly_fill_rectangle(c_, window_, gc_, 1, &fill);
      }
    }
    if (r.isEmpty()) continue;
    if (segment_) {
      xcb_shm_put_image(c_, window_, gc_, uint16_t(pixels_.stride), uint16_t(pixels_.height),
                        uint16_t(r.x()), uint16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()),
                        int16_t(r.x()), int16_t(r.y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                        segment_, 0);
      fromSegment = true;
    } else {
      PutThroughConnection(r);
    }
  }
  // The server reads shared memory while it carries out a request, and in
  // order: the answer to a later request means it has read them all.
  if (fromSegment) std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  else xcb_flush(c_);
}

void XDirect::PutThroughConnection(const QRect &r) {
  // Rows of the rectangle packed, as many to a request as the server takes.
  const size_t rowBytes = size_t(r.width()) * 4;
  const size_t maxBytes = size_t(xcb_get_maximum_request_length(c_)) * 4 - 64;
  const int rowsPer = int(std::clamp<size_t>(maxBytes / rowBytes, 1, size_t(r.height())));
  std::vector<uint32_t> packed(size_t(r.width()) * rowsPer);
  for (int y = r.top(); y <= r.bottom(); y += rowsPer) {
    const int rows = std::min(rowsPer, r.bottom() + 1 - y);
    for (int k = 0; k < rows; ++k)
      std::memcpy(&packed[size_t(k) * r.width()],
                  pixels_.pixels + size_t(y + k) * pixels_.stride + r.x(), rowBytes);
    xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, uint16_t(r.width()), uint16_t(rows),
                  int16_t(r.x()), int16_t(y), 0, depth_, uint32_t(rowBytes * rows),
                  reinterpret_cast<const uint8_t *>(packed.data()));
  }
}

}  // namespace host::qt
