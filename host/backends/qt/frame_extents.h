// SPDX-License-Identifier: MIT
// The frame a window manager on X draws around a top-level window, as it
// tells it in the window's _NET_FRAME_EXTENTS, so that the window can be
// placed by its frame's corner rather than by its own.
#pragma once
#include <QMargins>

class QWidget;

namespace host::qt {

// The frame's widths around top (left, top, right, bottom); false when Qt
// does not run on X or the window manager has not set them (yet).
bool FrameExtents(const QWidget *top, QMargins *extents);

}  // namespace host::qt
