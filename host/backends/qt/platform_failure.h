// SPDX-License-Identifier: MIT
// Starting Qt on a display that is set but not there (no X server behind
// DISPLAY, no compositor behind WAYLAND_DISPLAY): one line on standard error
// and exit status 1, instead of Qt's several lines and an abort.
#pragma once

namespace host::qt {

// From here until EndPlatformStart, Qt's messages are held back; a fatal one
// (no platform plugin could start) ends the program with "PROGRAM: cannot
// open the display: REASON", the reason being the first message held.
void BeginPlatformStart(const char *program);
// The held messages go on to Qt's usual handler.
void EndPlatformStart();

}  // namespace host::qt
