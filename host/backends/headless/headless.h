// SPDX-License-Identifier: MIT
// Running a program headless, for tests: no display, a virtual clock that
// jumps to the next due timer when nothing else waits, and a script of user
// actions. Fully deterministic.
//
//   host::headless::Script s;
//   s.AfterTicks(3).Menu(IDM_OPEN).OnFileDialog().AnswerFile("/x/a.fli").AfterTicks(10).Close();
//   host::headless::Run r = host::headless::RunWinMain({"kavrel"}, &resources, WinMain, s);
//   EXPECT_EQ(r.title, "Kavrel [a.fli]");
//
// Steps run one after another. A trigger (AfterTicks, OnDialog, ...) applies
// to the next action only; an action without one runs at the next moment the
// program is idle after the previous step (user input arrives only between
// messages, never during one).
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/backends/backend.h"
#include "host/program.h"

namespace host::headless {

struct MessageBoxShown {
  std::string text, caption;
  UINT style;
};

struct HelpRequest {
  std::string path;
  UINT command;
  DWORD data;
};

struct TimerInfo {
  HWND hwnd;
  UINT id;
  UINT elapse;
};

struct MessageRecord {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// What the "screen" shows for one window, as the layer pushed it.
struct WindowView {
  HWND hwnd = 0;
  bool alive = false, visible = false, minimized = false, enabled = true;
  bool fullScreen = false;
  std::string title;
  int16_t x = 0, y = 0;  // the outer top-left corner, once the layer placed it
  int16_t outerWidth = 0, outerHeight = 0;
  int16_t clientWidth = 0, clientHeight = 0;
  std::map<UINT, bool> checks;  // menu check marks by command id
  std::map<UINT, bool> grayed;  // menu items greyed (true) or enabled again (false)
  std::map<UINT, std::string> menuTexts;  // item texts set at run time
  std::vector<uint32_t> pixels;  // clientWidth * clientHeight, 0x00RRGGBB, top-down
  uint32_t Pixel(int px, int py) const { return pixels[size_t(py) * clientWidth + px]; }
};

// The sound a run played: what the headless device heard, sample by sample.
struct SoundRecord {
  bool device = true;  // a sound device is there (Options::soundDevice)
  unsigned rate = 0;   // of the last stream opened (0: none was)
  unsigned opens = 0, flushes = 0;
  uint64_t dropped = 0;          // samples queued and flushed before they were heard
  unsigned underruns = 0;        // times the queue ran dry and more came after a gap
  std::vector<uint8_t> played;   // every sample heard, in order
};

// Everything observed in a run. Main-window fields describe the first
// top-level window the program created, as it was when the run stopped
// (after a close: as it was just before the window went away).
struct Run {
  int exitCode = 0;
  bool stalled = false;    // waited for something that could not happen any more
  bool timedOut = false;   // the virtual time limit ended the run
  bool stepsLeft = false;  // script steps that never ran
  unsigned ticks = 0;      // WM_TIMER messages delivered to any window
  Millis virtualMs = 0;    // the virtual clock at the end

  WindowView main;
  std::vector<TimerInfo> timersAlive;  // when the run stopped (before any close)
  std::vector<MessageBoxShown> messageBoxes;
  std::vector<HelpRequest> helpRequests;
  std::vector<FileDialogRequest> fileDialogs;  // requests as the layer made them
  std::vector<std::string> dialogs;            // captions of the dialogs opened
  std::vector<std::string> debugOutput;        // OutputDebugString texts, in order
  std::vector<std::string> texts;              // each line of text rendered, in order
  std::vector<MessageRecord> messages;         // every message a window procedure saw
  // The settings ("Section/Key" -> value) as the run left them: those of
  // Options::settings and what the program wrote.
  std::map<std::string, std::string> settings;
  SoundRecord sound;

  uint32_t Pixel(int x, int y) const { return main.Pixel(x, y); }
  // Messages of one number seen by hwnd (0: by any window).
  unsigned Count(UINT message, HWND hwnd = 0) const;
  // Writes the main window's client pixels as an RGB PNG; false on failure.
  bool SavePng(const std::string &path) const;
};

// Live view handed to Script::Call while the program runs.
struct Live {
  const WindowView &main;
  unsigned ticks;
  Millis now;
  std::vector<TimerInfo> timersAlive;
  uint64_t soundHeard;  // samples the sound device has played so far
};

class Script {
 public:
  // Triggers for the next action.
  Script &AfterTicks(unsigned n);  // n WM_TIMER messages after the previous step
  Script &AfterMs(Millis n);       // n ms of the virtual clock after the previous step
  Script &OnDialog();              // once a dialog is open
  Script &OnMessageBox();          // once a message box is open
  Script &OnFileDialog();          // once a file-open dialog is open

  // Actions on the main window.
  Script &EnterMenu();
  Script &Menu(UINT commandId);
  Script &Minimize();
  Script &Restore();
  Script &ActivateOther();        // another program's window takes the activation
  Script &Activate(bool click = false);
  Script &Resize(int16_t clientWidth, int16_t clientHeight);  // drag the border
  Script &Close();
  Script &Expose(const RECT &rect);
  // A key pressed in the main window (VK_*), modifiers Event::kCtrl | kShift.
  Script &Key(UINT virtualKey, UINT modifiers = 0);
  Script &DoubleClick(int16_t x, int16_t y);  // the left button, at that client point
  Script &Move(int16_t x, int16_t y);  // drag the window's outer top-left corner there
  Script &Drop(const std::vector<std::string> &paths);  // files dropped on the window

  // Actions on the open modal UI (the most recent one of its kind).
  Script &AnswerFile(const std::string &path);
  Script &CancelFile();
  Script &DialogOk();     // presses the control with id IDOK
  Script &DialogEsc();
  Script &DialogClose();  // Close on the dialog's system menu
  Script &DismissMessageBox();

  // Calls f with the live state (a test may assert there).
  Script &Call(std::function<void(const Live &)> f);

  // Ends the run after n ticks in all: snapshot, then Close on the main window
  // (or termination while modal UI is open).
  Script &StopAfterTicks(unsigned n);

  // Each member has an initializer, so that an action is written as
  // {.action = ..., .field = ...} with the rest left as they are here.
  struct Step {
    enum Trigger { kNow, kTicks, kMs, kDialog, kMessageBox, kFileDialog } trigger = kNow;
    unsigned ticks = 0;
    Millis ms = 0;
    enum Action {
      kEnterMenu, kMenu, kMinimize, kRestore, kActivateOther, kActivate, kResize, kClose,
      kExpose, kKey, kDoubleClick, kMove, kDrop, kAnswerFile, kCancelFile, kDialogOk, kDialogEsc,
      kDialogClose,
      kDismissMessageBox, kCall
    } action = kCall;
    UINT id = 0;
    UINT modifiers = 0;
    int16_t width = 0, height = 0;
    RECT rect = {0, 0, 0, 0};
    std::string path{};
    std::vector<std::string> paths{};
    std::function<void(const Live &)> call{};
  };
  std::vector<Step> steps;
  unsigned stopAfterTicks = 0;  // 0: no tick limit

 private:
  Script &Add(Step step);
  Step next_;  // trigger of the next action
};

struct Options {
  unsigned tickMs = 55;            // the timer tick (0: due again at once, and the
                                   // clock stands still: end such a run by ticks)
  Millis maxVirtualMs = 600000;    // safety limit on the virtual clock
  bool recordMessages = true;      // fill Run::messages (off for long runs)
  // When set, each message box shown is also written to standard error as
  // "<reportName>: CAPTION: TEXT", so that a run without a display tells
  // what went wrong.
  std::string reportName;
  // What GetModuleFileName reports (empty: the running program file).
  std::string modulePath;
  // The screen, and the part of it windows may take (an empty rectangle:
  // the whole screen).
  RECT screen = {0, 0, 1920, 1080};
  RECT workArea = {0, 0, 0, 0};
  // The settings the run starts with, as a previous run left them
  // (Run::settings); none by default, so no run sees the user's.
  std::map<std::string, std::string> settings;
  bool soundDevice = true;  // false: OpenSound finds no device
};

// The headless backend's stand-in for a font: each character a cell of
// kTextCellWidth x kTextCellHeight pixels, a blank one empty, any other
// filled (coverage 255) in its columns 1 to 4 and rows 3 to 10.
constexpr int kTextCellWidth = 6, kTextCellHeight = 12;

// Runs winMain through host::RunProgram on a headless backend with argv.
Run RunWinMain(const std::vector<std::string> &argv, const RESMODULE *resources,
               WINMAINPROC winMain, const Script &script, const Options &options = {});

// The headless backend alone (what MakeDefaultBackend returns without Qt):
// no script, no message record; it ends the run after KAVREL_HEADLESS_TICKS
// timer ticks (100 when unset), or when the program waits with nothing due.
// Its message boxes go to standard error under the program's name.
std::unique_ptr<Backend> MakeBackend(const std::string &programName);

}  // namespace host::headless
