// SPDX-License-Identifier: MIT
#include "frame_extents.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>

namespace host::qt {

// Asks the X server for the property and waits for the answer; the atom is looked up once and
// kept. extents is written only on success. The created test comes before winId(), which would
// otherwise create the native window itself.
bool FrameExtents(const QWidget *top, QMargins *extents) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t *c = x11 ? x11->connection() : nullptr;
  if (c == nullptr || !top->testAttribute(Qt::WA_WState_Created)) return false;
  static xcb_atom_t atom = XCB_ATOM_NONE;
  if (atom == XCB_ATOM_NONE) {
    static const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (r) atom = r->atom;
    std::free(r);
    if (atom == XCB_ATOM_NONE) return false;
  }
  xcb_get_property_reply_t *p = xcb_get_property_reply(
      c, xcb_get_property(c, 0, uint32_t(top->winId()), atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
  // Four 32-bit values make 16 bytes; a property that is not set comes back with format 0 and
  // fails here.
  bool ok = p && p->format == 32 && xcb_get_property_value_length(p) == 16;
  if (ok) {
    // QMargins takes left, top, right, bottom, hence the indices 0, 2, 1, 3 below.
    uint32_t v[4];  // left, right, top, bottom
    std::memcpy(v, xcb_get_property_value(p), sizeof v);
    *extents = QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
  }
  std::free(p);
  return ok;
}

}  // namespace host::qt
