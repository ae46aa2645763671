// SPDX-License-Identifier: MIT
// A client view's pixels put straight into its X window, with no copy of
// our own: the X server reads a shared buffer where it lies (MIT-SHM with
// the buffer's file descriptor), and a buffer that is not shared goes
// through the connection. Only where the window's pixels are 24-bit
// colour in 32-bit words of the same order as ours, at a device pixel ratio
// of 1; elsewhere the view paints through Qt.
#pragma once
#include <QRegion>
#include <QWidget>
#include <memory>

#include "host/backends/backend.h"

struct xcb_connection_t;

namespace host::qt {

// Whether buffers should be made shareable for the X server: Qt runs on X
// and the server takes shared memory by file descriptor.
bool XSharesPixels();

class XDirect {
 public:
  // For the native window of w (made here), or nullptr where the pixels
  // cannot go straight to it.
  static std::unique_ptr<XDirect> Make(QWidget *w);
  ~XDirect();
  XDirect(const XDirect &) = delete;
  XDirect &operator=(const XDirect &) = delete;

  // Takes the buffer to put from (it replaces any held before).
  void SetBuffer(const ClientPixels &pixels);
  // Puts the part of region inside the buffer and returns once the server
  // has read it, so that the layer may write the buffer again.
  void Put(const QRegion &region);
  // Whether the buffer held is read by the server where it lies.
  bool Attached() const { return segment_ != 0; }

 private:
  XDirect(xcb_connection_t *c, QWidget *w, uint32_t window, uint8_t depth);
  void Detach();
  void PutThroughConnection(const QRect &r);

  xcb_connection_t *c_;
  QWidget *widget_;
  uint32_t window_, gc_;  // window_: the widget's, read again at each put
  uint8_t depth_;
  ClientPixels pixels_{nullptr, 0, 0, 0};
  uint32_t segment_ = 0;  // the buffer attached to the server, or 0
};

}  // namespace host::qt
