// SPDX-License-Identifier: MIT
// A layer window shown as a top-level Qt window: the class menu as a menu
// bar above a client view of the layer's client pixels.
#pragma once
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "host/backends/backend.h"
#include "x_direct.h"

class QAction;
class QMenuBar;
class QMouseEvent;
class QMoveEvent;
class QPainter;
class QTimer;

namespace host::qt {

typedef std::function<void(const Event &)> EventSink;

inline Event MakeEvent(Event::Kind kind, HWND hwnd = 0) {
  Event ev;
  ev.kind = kind;
  ev.hwnd = hwnd;
  return ev;
}

// Shows the layer's client pixels straight from the layer's buffer, which
// it is handed with each change (see ClientPixels); reports user resizes.
class ClientView : public QWidget {
 public:
  ClientView(HWND hwnd, const EventSink &sink, QWidget *parent);
  void SetLayerSize(int16_t width, int16_t height);
  // Takes the buffer (it replaces any buffer held before) and repaints rect.
  void ShowPixels(const RECT &rect, const ClientPixels &pixels);
  // The lines of text in the pixels: shown enlarged, the pixels would show
  // them blurred, so at a scale other than 1 they are drawn again over them.
  void SetTexts(const std::vector<ClientText> &texts);
  QSize LayerSize() const { return layerSize_; }
  const XDirect *Direct() const { return x_.get(); }  // nullptr: painted through Qt

 protected:
  void paintEvent(QPaintEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  QPaintEngine *paintEngine() const override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;

 private:
  friend class TopWindow;
  HWND hwnd_;
  EventSink sink_;
  QSize layerSize_;         // the layer's client size
  // The part of image_ being painted, opaque (see Opaque); opaque_ grows to
  // the largest part and is reused.
  const QImage &Opaque(const QRect &part);
  void PaintTexts(QPainter &p, const QRect &part);
  std::vector<ClientText> texts_;
  QImage image_;            // wraps the buffer last handed over; no copy
  QImage opaque_, opaqueView_;
  std::unique_ptr<XDirect> x_;  // set when the pixels go straight to the X window
  QSize lastReported_;      // the last user size sent, until the layer agrees
};

class TopWindow : public QWidget {
 public:
  TopWindow(const WindowInfo &info, const EventSink &sink);
  HWND hwnd() const { return hwnd_; }
  ClientView *client() const { return client_; }

  void SetTitle(const std::string &title);
  // Sets the window so that the client view has the layer's client size.
  void SetClientSize(int16_t width, int16_t height);
  void SetMinimized(bool minimized);
  // Over the whole screen without the menu bar, which Alt shows until its
  // menu closes; or back as before.
  void SetFullScreen(bool fullScreen);
  bool FullScreen() const { return fullScreen_; }
  // Just after fullscreen ended, a size the window manager restores of its
  // own is no user's: the layer's size is asked for again (once, within a
  // second), and true tells the client view not to report it.
  bool RestoreAfterFullScreen();
  // Puts the top-left corner of the window manager's frame at (x, y): the
  // window itself goes inside it by the frame's extents, once those are
  // known (the window manager sets them after it has framed the window, and
  // again after fullscreen), within two seconds; until then Qt's own guess.
  void PlaceFrame(int16_t x, int16_t y);
  void SetCheck(UINT id, bool checked);
  void SetItemEnabled(UINT id, bool enabled);
  void SetItemText(UINT id, const std::string &text);  // empty: the item is hidden
  // Input is refused while a modal UI of the layer is open for it.
  void SetLayerEnabled(bool enabled) { layerEnabled_ = enabled; }
  bool LayerEnabled() const { return layerEnabled_; }
  // The layer destroyed the window: closing is no longer reported.
  void Release() { released_ = true; }

 protected:
  void closeEvent(QCloseEvent *event) override;
  void changeEvent(QEvent *event) override;
  void moveEvent(QMoveEvent *event) override;
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;

 private:
  void BuildMenu(const MENURES &menu);
  // In fullscreen: Alt shows the hidden menu bar, Alt and a letter also opens
  // that letter's menu. False for a key that is no such Alt key.
  bool OpenMenuByAlt(QKeyEvent *event);
  void HideMenuBar();
  // The menu bar's height at that width, made to end on a device pixel.
  int MenuBarHeight(int width);

  HWND hwnd_;
  EventSink sink_;
  QMenuBar *menuBar_ = nullptr;
  ClientView *client_ = nullptr;
  std::map<UINT, QAction *> actions_;
  std::map<UINT, bool> checks_;  // check marks as the layer set them
  bool minimized_ = false;
  bool layerEnabled_ = true;
  bool released_ = false;
  bool inMenu_ = false;  // between entering the menu bar and leaving it
  bool fullScreen_ = false;
  QElapsedTimer leftFullScreen_;  // running from fullscreen's end until RestoreAfterFullScreen
  void PlacePending();
  std::optional<QPoint> frameAt_;  // where the frame is to go, until it is placed
  QElapsedTimer placing_;
  QTimer *placeTimer_ = nullptr;
  bool filtering_ = false;  // the platform window's events are watched
};

// The virtual-key code of a Qt key, or 0 for a key without one.
UINT VirtualKey(int qtKey);

// Qt treats "[*]" in a title as a placeholder; this keeps it literal.
QString TitleText(const std::string &title);

}  // namespace host::qt
