// SPDX-License-Identifier: MIT
// The headless backend: a virtual clock, an in-memory "screen" per window,
// and a script of user actions delivered whenever the program waits.
#pragma once
#include <map>

#include "headless.h"
#include "sound.h"

namespace host::headless {

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(Script script, Options options, Run *run);
  ~HeadlessBackend() override;

  Millis Now() override { return now_; }
  unsigned TimerTick(unsigned) override { return options_.tickMs; }
  bool WaitEvent(Millis deadline, Event *ev) override;

  void WindowCreated(const WindowInfo &info) override;
  void WindowShown(HWND hwnd, bool visible) override { views_[hwnd].visible = visible; }
  void WindowDestroyed(HWND hwnd) override;
  void TitleChanged(HWND hwnd, const std::string &title) override { views_[hwnd].title = title; }
  void SizeChanged(HWND hwnd, int16_t ow, int16_t oh, int16_t cw, int16_t ch) override;
  void MinimizedChanged(HWND hwnd, bool m) override { views_[hwnd].minimized = m; }
  void EnabledChanged(HWND hwnd, bool e) override { views_[hwnd].enabled = e; }
  void MenuCheckChanged(HWND hwnd, UINT id, bool c) override { views_[hwnd].checks[id] = c; }
  void MenuEnableChanged(HWND hwnd, UINT id, bool e) override { views_[hwnd].grayed[id] = !e; }
  void MenuTextChanged(HWND hwnd, UINT id, const std::string &text) override {
    views_[hwnd].menuTexts[id] = text;
  }
  void PixelsChanged(HWND hwnd, const RECT &rect, const ClientPixels &pixels) override;

  RECT ScreenArea() override;
  RECT WorkArea() override;
  void WindowMoved(HWND hwnd, int16_t x, int16_t y) override { views_[hwnd].x = x, views_[hwnd].y = y; }
  void FullScreenChanged(HWND hwnd, bool f) override { views_[hwnd].fullScreen = f; }
  TextImage RenderText(const std::string &text) override;

  void OpenMessageBox(int request, const MessageBoxRequest &req) override;
  void OpenDialog(int request, const DialogRequest &req) override;
  void OpenFileDialog(int request, const FileDialogRequest &req) override;
  void CloseModal(int request) override;
  void ShowHelp(HWND hwnd, const std::string &path, UINT command, DWORD data) override;

  bool ReadSetting(const std::string &key, std::string *value) override;
  void WriteSetting(const std::string &key, const std::string &value) override {
    run_->settings[key] = value;
  }
  void RemoveSetting(const std::string &key) override { run_->settings.erase(key); }

  bool OpenSound(unsigned rate) override { return sound_.Open(rate, now_); }
  void QueueSound(const uint8_t *samples, size_t count) override {
    sound_.Queue(samples, count, now_);
  }
  void FlushSound() override { sound_.Flush(now_); }
  uint64_t SoundPlayed() override { return sound_.Played(now_); }
  void CloseSound() override { sound_.Close(now_); }

  void MessageSeen(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
  void RunEnded(int exitCode) override;

 private:
  enum class ModalKind { kMessageBox, kDialog, kFileDialog };
  struct Modal {
    int request;
    ModalKind kind;
    HWND dialog;
  };
  const Modal *Latest(ModalKind kind) const;
  bool Ready(const Script::Step &s) const;
  // Turns the step into an event; false when it has none (a Call, or a
  // target that is gone).
  bool ToEvent(const Script::Step &s, Event *ev);
  bool Finish(Event *ev);  // the run is to end: close or terminate
  void Snapshot();
  Live MakeLive();

  Script script_;
  Options options_;
  Run *run_;
  Millis now_ = 0;
  size_t next_ = 0;            // next script step
  unsigned ticksAtStep_ = 0;   // ticks when the previous step ran
  Millis msAtStep_ = 0;        // the clock when the previous step ran
  HWND main_ = 0;
  std::map<HWND, WindowView> views_;
  std::vector<Modal> modals_;
  bool snapshotTaken_ = false;
  SoundDevice sound_;
  int finishing_ = 0;  // waits since the end of the run was asked for
};

}  // namespace host::headless
