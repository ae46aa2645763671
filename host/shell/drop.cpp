// SPDX-License-Identifier: MIT
// Files dropped on a window: the layer keeps the dropped paths under an
// HDROP from the drop until the program's DragFinish.
#include <cstring>

#include "host/api/shell.h"
#include "host/user/state.h"

using namespace host::detail;

void DragAcceptFiles(HWND hWnd, BOOL fAccept) {
  if (Window *w = WindowOf(hWnd)) w->acceptsFiles = fAccept != FALSE;
}

UINT DragQueryFile(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch) {
  auto it = TheLayer().drops.find(hDrop);
  if (it == TheLayer().drops.end()) return 0;
  const std::vector<std::string> &paths = it->second;
  if (iFile == 0xFFFF) return static_cast<UINT>(paths.size());
  if (iFile >= paths.size()) return 0;
  const std::string &path = paths[iFile];
  if (lpszFile != nullptr && cch > 0) {
    size_t n = std::min<size_t>(path.size(), cch - 1);
    std::memcpy(lpszFile, path.data(), n);
    lpszFile[n] = '\0';
  }
  return static_cast<UINT>(std::min<size_t>(path.size(), 0xFFFE));
}

void DragFinish(HDROP hDrop) {
  if (TheLayer().drops.erase(hDrop)) TheLayer().hdrops.Give(hDrop);
}
