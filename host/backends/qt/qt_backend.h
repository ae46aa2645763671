// SPDX-License-Identifier: MIT
// The Qt 6 backend: each top-level layer window is a real window, modal UIs
// are Qt dialogs shown without blocking, and WaitEvent sleeps in Qt's event
// loop until input arrives or the deadline passes.
#pragma once
#include <QPointer>
#include <chrono>
#include <deque>
#include <map>
#include <memory>

#include "host/backends/backend.h"
#include "pulse_sound.h"
#include "top_window.h"

class QApplication;
class QEventLoop;

namespace host::qt {

class HelpViewer;

class QtBackend : public Backend {
 public:
  // Makes the QApplication from argc/argv (taking Qt's own arguments out of
  // them), unless one exists already.
  QtBackend(int &argc, char **argv);
  ~QtBackend() override;

  Millis Now() override;
  bool SharedPixels() override;
  bool WaitEvent(Millis deadline, Event *ev) override;

  void WindowCreated(const WindowInfo &info) override;
  void WindowShown(HWND hwnd, bool visible) override;
  void WindowDestroyed(HWND hwnd) override;
  void TitleChanged(HWND hwnd, const std::string &title) override;
  void SizeChanged(HWND hwnd, int16_t outerWidth, int16_t outerHeight, int16_t clientWidth,
                   int16_t clientHeight) override;
  void MinimizedChanged(HWND hwnd, bool minimized) override;
  void EnabledChanged(HWND hwnd, bool enabled) override;
  void MenuCheckChanged(HWND hwnd, UINT id, bool checked) override;
  void MenuEnableChanged(HWND hwnd, UINT id, bool enabled) override;
  void MenuTextChanged(HWND hwnd, UINT id, const std::string &text) override;
  void PixelsChanged(HWND hwnd, const RECT &rect, const ClientPixels &pixels) override;

  RECT ScreenArea() override;
  RECT WorkArea() override;
  void WindowMoved(HWND hwnd, int16_t x, int16_t y) override;
  void FullScreenChanged(HWND hwnd, bool fullScreen) override;
  TextImage RenderText(const std::string &text) override;
  void TextsChanged(HWND hwnd, const std::vector<ClientText> &texts) override;
  bool SystemColour(int index, uint32_t *rgb) override;

  void OpenMessageBox(int request, const MessageBoxRequest &req) override;
  void OpenDialog(int request, const DialogRequest &req) override;
  void OpenFileDialog(int request, const FileDialogRequest &req) override;
  void CloseModal(int request) override;
  void ShowHelp(HWND hwnd, const std::string &path, UINT command, DWORD data) override;

  // Qt's settings of the user, "kavrel/kavrel.conf" in the XDG config folder.
  bool ReadSetting(const std::string &key, std::string *value) override;
  void WriteSetting(const std::string &key, const std::string &value) override;
  void RemoveSetting(const std::string &key) override;

  // Through PulseAudio (pulse_sound.h).
  bool OpenSound(unsigned rate) override { return sound_.Open(rate); }
  void QueueSound(const uint8_t *samples, size_t count) override { sound_.Queue(samples, count); }
  void FlushSound() override { sound_.Flush(); }
  uint64_t SoundPlayed() override { return sound_.Played(); }
  void CloseSound() override { sound_.Close(); }

  // For tests: the Qt window of a layer window, the open modal widgets.
  TopWindow *Window(HWND hwnd) const;
  QWidget *Modal(int request) const;
  HelpViewer *Help() const { return help_.get(); }
  void Post(const Event &ev);

 private:
  std::unique_ptr<QApplication> app_;
  std::chrono::steady_clock::time_point start_;
  std::deque<Event> events_;
  std::map<HWND, std::unique_ptr<TopWindow>> windows_;
  std::map<int, QPointer<QWidget>> modals_;
  std::unique_ptr<HelpViewer> help_;
  EventSink sink_;
  QEventLoop *waiting_ = nullptr;  // the loop WaitEvent sleeps in
  QMetaObject::Connection connections_[2];  // to the application, ended with us
  PulseSound sound_;
};

}  // namespace host::qt
