// SPDX-License-Identifier: MIT
// A drag-and-drop source for tests of the real window: drops files on an X
// window by the XDND protocol, as a file manager does, with their names as a
// text/uri-list.
#pragma once
#include <string>
#include <vector>

namespace xtest {

// Drags paths (absolute) over the middle of window on display and drops
// them there. True once the window has said that it took the drop
// (XdndFinished, accepted); otherwise false with what went wrong in *error.
bool DropFiles(const std::string &display, unsigned long window,
               const std::vector<std::string> &paths, std::string *error);

}  // namespace xtest
