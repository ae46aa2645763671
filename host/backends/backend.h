// SPDX-License-Identifier: MIT
// The backend below USER and GDI: what shows windows to a person (Qt) or to a
// test (headless), and where user input comes from.
//
// The layer owns all window state: sizes and metrics, the menu's check marks,
// the 32-bit client pixels, the timers. It pushes each change to the backend
// through the notifications below; the backend only shows them. User input
// comes back as Events, which the layer turns into window messages. Modal UI
// (message box, dialog, file-open dialog) is opened by a non-blocking request
// with a request id; its end comes back as an Event carrying that id, while the
// layer runs its own message loop so that timers and paints go on.
//
// User actions on a window that modal UI has disabled are dropped by the
// layer. Everything runs on the one thread that called RunProgram.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "host/api/resource.h"
#include "host/base/types.h"

namespace host {

// Milliseconds on the backend's clock.
typedef uint64_t Millis;
constexpr Millis kNoDeadline = UINT64_MAX;

// A window's client pixels: 0x00RRGGBB, rows top-down, stride in pixels.
//
// The buffer belongs to the layer. A backend may keep the pointer it was
// last handed for a window and read the buffer whenever it repaints, with
// no copy, until it is handed another buffer for that window or the window
// is destroyed: the layer frees or moves a buffer only after it has handed
// over the replacement (PixelsChanged with the new buffer, right after
// SizeChanged) or after WindowDestroyed, and before a backend is replaced
// the old one is destroyed first. The layer writes the buffer only while it
// runs a window's code and pushes every change (PixelsChanged) before it
// next waits for input (WaitEvent), so a repaint from the buffer shows only
// pixels that were pushed.
//
// fd, when not -1, is a file descriptor of shared memory (see SharedPixels)
// that holds the buffer from its first byte, for the backend to hand to a
// display server (which keeps its own mapping); the layer closes it when it
// frees the buffer.
struct ClientPixels {
  const uint32_t *pixels;
  int16_t width, height;
  int stride;
  int fd = -1;
};

struct WindowInfo {
  HWND hwnd;
  HWND owner;            // 0 for a top-level window
  DWORD style;           // WS_* as created
  std::string title;
  const ICONRES *icon;   // the class icon, or nullptr
  const MENURES *menu;   // the class menu (ids, texts with '&' mnemonics), or nullptr
  int16_t outerWidth, outerHeight;
  int16_t clientWidth, clientHeight;
  int16_t x = 0, y = 0;  // the outer top-left corner, screen coordinates
};

struct MessageBoxRequest {
  HWND owner;
  std::string text, caption;
  UINT style;  // MB_*
};

struct DialogRequest {
  HWND owner;
  HWND dialog;        // the dialog's own window handle
  const DLGRES *tmpl;
  // One entry per control of tmpl: the icon of an SS_ICON static, else nullptr.
  std::vector<const ICONRES *> icons;
};

struct FileDialogRequest {
  HWND owner;
  // (description, patterns) pairs; patterns separated by ';', matched
  // without regard to case (see host/shell/filter.h).
  std::vector<std::pair<std::string, std::string>> filters;
  unsigned filterIndex;  // 1-based selected filter; 0 when there is none
  std::string initialFile;
  std::string initialDir;  // empty: the current directory
  std::string title;       // empty: the backend's default title
  unsigned maxPath;        // longest path, NUL included, that the caller accepts
};

struct Event {
  enum Kind {
    kMenuEntered,       // hwnd: the user opened the menu bar (WM_INITMENU)
    kMenuCommand,       // hwnd, id: a menu item was chosen (WM_COMMAND)
    kCloseRequested,    // hwnd: Close in the system menu / the title bar
    kResized,           // hwnd, width, height: user dragged the border to this client size
    kMinimize,          // hwnd
    kRestore,           // hwnd
    kDeactivated,       // another program's window was activated
    kActivated,         // hwnd was activated (id != 0: by a mouse click); a window
                        // disabled by modal UI passes it to its dialog
    kExpose,            // hwnd, rect: the layer pushes those pixels again (no
                        // WM_PAINT: the client buffer always holds the content)
    kKeyDown,           // hwnd, id: a key (its virtual-key code, VK_*) pressed in
                        // hwnd, modifiers: kCtrl | kShift held with it; WM_KEYDOWN
                        // goes to it when it is the active window, not minimized
                        // and not disabled. Keys the backend uses itself (menu
                        // mnemonics, keys of modal UI) do not come.
    // The three dialog events carry hwnd = DialogRequest::dialog; the layer
    // turns them into WM_COMMAND id, IDCANCEL, IDCANCEL to the dialog.
    kDialogCommand,     // hwnd, id: a dialog button (its control id) was pressed
    kDialogEscape,      // hwnd: Esc in a dialog
    kDialogClose,       // hwnd: Close on a dialog's system menu
    kMessageBoxClosed,  // request, id: a message box was dismissed with button id
    kFileChosen,        // request, path (id: the filter then chosen, 0: unchanged)
    kFileCancelled,     // request
    kTerminate,         // end the run at once: modal loops end, GetMessage gives 0
    kDoubleClick,       // hwnd, x, y: the left button double-clicked at that client point
    kMoved,             // hwnd, x, y: the user moved the window's outer top-left corner there
    kFilesDropped,      // hwnd, paths: files dropped on the window (WM_DROPFILES
                        // when it accepts them, see DragAcceptFiles)
  };
  enum Modifier { kCtrl = 1, kShift = 2 };
  Kind kind;
  HWND hwnd = 0;
  UINT modifiers = 0;
  int request = 0;
  UINT id = 0;
  int16_t width = 0, height = 0;
  int16_t x = 0, y = 0;
  RECT rect = {0, 0, 0, 0};
  std::string path;
  std::vector<std::string> paths;
};

// A line of text in the system's font: coverage 0 (background) to 255
// (text colour) per pixel, width x height, rows top-down.
struct TextImage {
  int width = 0, height = 0;
  std::vector<uint8_t> coverage;
};

// A line of text that DrawText put into a window's client pixels and that
// is still whole there: text in the system's font, its top-left corner at
// (x, y), in fg on bg (0xRRGGBB), its pixels inside rect.
struct ClientText {
  RECT rect;
  int x, y;
  std::string text;
  uint32_t fg, bg;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // --- clock and input
  virtual Millis Now() = 0;
  // Waits for the next input event until deadline (kNoDeadline: without
  // limit; a deadline not after Now(): only looks). Returns true with *ev
  // filled, false when the deadline came first. The layer calls it whenever
  // no posted message or paint is waiting, with the next timer's due time.
  virtual bool WaitEvent(Millis deadline, Event *ev) = 0;
  // Whether client buffers are to be made in shared memory (ClientPixels::fd),
  // asked whenever one is made.
  virtual bool SharedPixels() { return false; }
  // The timer tick to use, given the one from KAVREL_TICK_MS (55 ms unset).
  virtual unsigned TimerTick(unsigned fromEnvironment) { return fromEnvironment; }

  // --- window state, pushed by the layer
  virtual void WindowCreated(const WindowInfo &info) = 0;
  virtual void WindowShown(HWND hwnd, bool visible) = 0;
  virtual void WindowDestroyed(HWND hwnd) = 0;
  virtual void TitleChanged(HWND hwnd, const std::string &title) = 0;
  // Outer and client size changed (SetWindowPos, a user resize that the layer
  // carried out, minimize: client 0 x 0, restore).
  virtual void SizeChanged(HWND hwnd, int16_t outerWidth, int16_t outerHeight,
                           int16_t clientWidth, int16_t clientHeight) = 0;
  virtual void MinimizedChanged(HWND hwnd, bool minimized) = 0;
  virtual void EnabledChanged(HWND hwnd, bool enabled) = 0;
  virtual void MenuCheckChanged(HWND hwnd, UINT id, bool checked) = 0;
  // An item greyed or enabled; an item's text changed (empty: not shown).
  virtual void MenuEnableChanged(HWND hwnd, UINT id, bool enabled) { (void)hwnd, (void)id, (void)enabled; }
  virtual void MenuTextChanged(HWND hwnd, UINT id, const std::string &text) {
    (void)hwnd, (void)id, (void)text;
  }
  // The pixels inside rect (right/bottom exclusive) changed: show that part.
  // pixels may be a new buffer (after SizeChanged) that replaces the one
  // held; see ClientPixels for how long a backend may read it.
  virtual void PixelsChanged(HWND hwnd, const RECT &rect, const ClientPixels &pixels) = 0;

  // --- beyond the classic API: the screen, window placement, fullscreen and text
  // The whole screen, and the part of it that windows may take (without the
  // desktop's panels), in screen coordinates.
  virtual RECT ScreenArea() { return RECT{0, 0, 32767, 32767}; }
  virtual RECT WorkArea() { return ScreenArea(); }
  // The window's outer top-left corner moved to (x, y), screen coordinates.
  virtual void WindowMoved(HWND hwnd, int16_t x, int16_t y) { (void)hwnd, (void)x, (void)y; }
  // The window is shown over the whole screen without frame and menu bar
  // (the backend may show the menu bar on demand), or as before.
  virtual void FullScreenChanged(HWND hwnd, bool fullScreen) { (void)hwnd, (void)fullScreen; }
  // text rendered in the system's font.
  virtual TextImage RenderText(const std::string &text) { (void)text; return {}; }
  // The lines of text now in the client pixels, pushed before the pixels
  // whenever a line is drawn or written over: a backend that shows the
  // pixels enlarged may draw these over them at its own resolution.
  virtual void TextsChanged(HWND hwnd, const std::vector<ClientText> &texts) { (void)hwnd, (void)texts; }
  // The desktop's colour (0xRRGGBB) for a system colour index (COLOR_*), or
  // false to keep the classic one. Asked at each use: a theme may change.
  virtual bool SystemColour(int index, uint32_t *rgb) { (void)index, (void)rgb; return false; }

  // --- modal UI: open without blocking; the end comes as an Event with the
  // same request id. CloseModal is called when the layer ends one itself
  // (EndDialog, termination) or after its completion event was handled.
  virtual void OpenMessageBox(int request, const MessageBoxRequest &req) = 0;
  virtual void OpenDialog(int request, const DialogRequest &req) = 0;
  virtual void OpenFileDialog(int request, const FileDialogRequest &req) = 0;
  virtual void CloseModal(int request) = 0;

  // The help viewer: show path (HELP_INDEX: its index). Not modal.
  virtual void ShowHelp(HWND hwnd, const std::string &path, UINT command, DWORD data) = 0;

  // --- settings that last between runs, by key ("Section/Key"). Read
  // gives false when the key is not set. The defaults keep nothing.
  virtual bool ReadSetting(const std::string &key, std::string *value) {
    (void)key, (void)value;
    return false;
  }
  virtual void WriteSetting(const std::string &key, const std::string &value) {
    (void)key, (void)value;
  }
  virtual void RemoveSetting(const std::string &key) { (void)key; }

  // --- sound: one stream of unsigned 8-bit mono samples at a time. OpenSound
  // starts one at rate samples a second and gives false when there is no
  // sound device (the defaults have none). QueueSound adds samples after those
  // queued; FlushSound drops what is queued and not yet heard; SoundPlayed
  // gives the samples heard since the open or the last flush (0 to what was
  // queued since then). CloseSound ends the stream.
  virtual bool OpenSound(unsigned rate) { (void)rate; return false; }
  virtual void QueueSound(const uint8_t *samples, size_t count) { (void)samples, (void)count; }
  virtual void FlushSound() {}
  virtual uint64_t SoundPlayed() { return 0; }
  virtual void CloseSound() {}

  // Every message that reaches a window or dialog procedure, before the call:
  // lets the headless backend count ticks and record messages. Keep it cheap.
  virtual void MessageSeen(HWND, UINT, WPARAM, LPARAM) {}

  // WinMain has returned with exitCode; the layer still holds its state.
  virtual void RunEnded(int exitCode) { (void)exitCode; }
};

// The backend in use, or nullptr outside RunProgram (then the layer runs on
// an internal idle backend: no display, real clock).
Backend *CurrentBackend();

}  // namespace host
