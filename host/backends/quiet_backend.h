// SPDX-License-Identifier: MIT
// A backend that shows nothing: the window state the layer pushes, modal UI
// and help are let go. The clock and the input are the deriving backend's.
#pragma once
#include "backend.h"

namespace host {

class QuietBackend : public Backend {
 public:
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
};

}  // namespace host
