// SPDX-License-Identifier: MIT
#include "qt_backend.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <climits>

#include "dialogs.h"
#include "help_viewer.h"
#include "host/api/user.h"
#include "x_direct.h"

namespace host::qt {

QtBackend::QtBackend(int &argc, char **argv) : start_(std::chrono::steady_clock::now()) {
  if (!QApplication::instance()) {
    // Qt's own event dispatcher, not GLib's: the player passes through the
    // event loop once a frame, and GLib's costs about a fifth of the CPU
    // of a frame there. Nothing here needs a GLib main loop. A value the
    // user set stays.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    app_ = std::make_unique<QApplication>(argc, argv);
  }
  sink_ = [this](const Event &ev) { Post(ev); };
  connections_[0] = QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp,
                                     [this] { Post(MakeEvent(Event::kTerminate)); });
  // Another program took the activation (our own dialogs do not count: the
  // layer handles those itself).
  connections_[1] = QObject::connect(
      qApp, &QGuiApplication::applicationStateChanged, qApp, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) Post(MakeEvent(Event::kDeactivated));
      });
}

QtBackend::~QtBackend() {
  for (auto &m : modals_) delete m.second.data();
  modals_.clear();
  help_.reset();
  for (auto &w : windows_) w.second->Release();
  windows_.clear();
  for (const auto &c : connections_) QObject::disconnect(c);
}

Millis QtBackend::Now() {
  return Millis(std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - start_)
                    .count());
}

bool QtBackend::SharedPixels() { return XSharesPixels(); }

bool QtBackend::WaitEvent(Millis deadline, Event *ev) {
  if (events_.empty()) {
    Millis now = Now();
    if (deadline <= now) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else {
      // Sleep in a Qt event loop until input arrives (Post ends it) or a
      // single-shot timer marks the deadline.
      QEventLoop loop;
      QTimer timer;
      timer.setSingleShot(true);
      timer.setTimerType(Qt::PreciseTimer);
      QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
      if (deadline != kNoDeadline) timer.start(int(std::min<Millis>(deadline - now, INT_MAX)));
      waiting_ = &loop;
      loop.exec();
      waiting_ = nullptr;
    }
  }
  if (events_.empty()) return false;
  *ev = events_.front();
  events_.pop_front();
  return true;
}

void QtBackend::Post(const Event &ev) {
  // A newer size of a window replaces one not yet taken.
  if (ev.kind == Event::kResized)
    std::erase_if(events_, [&](const Event &e) { return e.kind == Event::kResized && e.hwnd == ev.hwnd; });
  events_.push_back(ev);
  if (waiting_) waiting_->quit();
}

void QtBackend::WindowCreated(const WindowInfo &info) {
  // Only top-level windows are shown as Qt windows; dialogs come through
  // OpenDialog, child windows are drawn by their owner.
  if (info.owner != 0 || (info.style & WS_CHILD)) return;
  windows_[info.hwnd] = std::make_unique<TopWindow>(info, sink_);
}

TopWindow *QtBackend::Window(HWND hwnd) const {
  auto it = windows_.find(hwnd);
  return it == windows_.end() ? nullptr : it->second.get();
}

QWidget *QtBackend::Modal(int request) const {
  auto it = modals_.find(request);
  return it == modals_.end() ? nullptr : it->second.data();
}

void QtBackend::WindowShown(HWND hwnd, bool visible) {
  if (TopWindow *w = Window(hwnd)) w->setVisible(visible);
}

void QtBackend::WindowDestroyed(HWND hwnd) {
  auto it = windows_.find(hwnd);
  if (it == windows_.end()) return;
  it->second->Release();
  windows_.erase(it);
}

void QtBackend::TitleChanged(HWND hwnd, const std::string &title) {
  if (TopWindow *w = Window(hwnd)) w->SetTitle(title);
}

void QtBackend::SizeChanged(HWND hwnd, int16_t, int16_t, int16_t clientWidth,
                            int16_t clientHeight) {
  if (TopWindow *w = Window(hwnd)) w->SetClientSize(clientWidth, clientHeight);
}

void QtBackend::MinimizedChanged(HWND hwnd, bool minimized) {
  if (TopWindow *w = Window(hwnd)) w->SetMinimized(minimized);
}

void QtBackend::EnabledChanged(HWND hwnd, bool enabled) {
  if (TopWindow *w = Window(hwnd)) w->SetLayerEnabled(enabled);
}

void QtBackend::MenuCheckChanged(HWND hwnd, UINT id, bool checked) {
  if (TopWindow *w = Window(hwnd)) w->SetCheck(id, checked);
}

void QtBackend::MenuEnableChanged(HWND hwnd, UINT id, bool enabled) {
  if (TopWindow *w = Window(hwnd)) w->SetItemEnabled(id, enabled);
}

void QtBackend::MenuTextChanged(HWND hwnd, UINT id, const std::string &text) {
  if (TopWindow *w = Window(hwnd)) w->SetItemText(id, text);
}

void QtBackend::PixelsChanged(HWND hwnd, const RECT &rect, const ClientPixels &pixels) {
  if (TopWindow *w = Window(hwnd)) w->client()->ShowPixels(rect, pixels);
}

// A rectangle of the screen in the layer's 16-bit coordinates.
static RECT ToRect(const QRect &r) {
  auto clamp = [](int v) { return int16_t(std::clamp(v, -32768, 32767)); };
  return RECT{clamp(r.left()), clamp(r.top()), clamp(r.left() + r.width()), clamp(r.top() + r.height())};
}

RECT QtBackend::ScreenArea() {
  QScreen *s = QGuiApplication::primaryScreen();
  return s ? ToRect(s->geometry()) : RECT{0, 0, 640, 480};
}

RECT QtBackend::WorkArea() {
  QScreen *s = QGuiApplication::primaryScreen();
  return s ? ToRect(s->availableGeometry()) : ScreenArea();
}

void QtBackend::WindowMoved(HWND hwnd, int16_t x, int16_t y) {
  // Full screen, the window manager places the window; Qt's move would end it.
  if (TopWindow *w = Window(hwnd); w && !w->isFullScreen()) w->PlaceFrame(x, y);
}

void QtBackend::FullScreenChanged(HWND hwnd, bool fullScreen) {
  if (TopWindow *w = Window(hwnd)) w->SetFullScreen(fullScreen);
}

// A window's content is drawn in the palette's base and text colours (the
// colours of a list or an editor), its menu in the window's own.
bool QtBackend::SystemColour(int index, uint32_t *rgb) {
  const QPalette palette = QApplication::palette();
  QPalette::ColorRole role;
  switch (index) {
    case COLOR_WINDOW: role = QPalette::Base; break;
    case COLOR_WINDOWTEXT: role = QPalette::Text; break;
    default: return false;
  }
  *rgb = palette.color(QPalette::Active, role).rgb() & 0xFFFFFF;
  return true;
}

TextImage QtBackend::RenderText(const std::string &text) {
  const QString s = QString::fromLocal8Bit(text.data(), qsizetype(text.size()));
  const QFont font = QApplication::font();
  const QFontMetrics m(font);
  TextImage img;
  img.width = std::max(m.horizontalAdvance(s), 1);
  img.height = std::max(m.height(), 1);
  QImage grey(img.width, img.height, QImage::Format_Grayscale8);
  grey.fill(0);
  {
    QPainter p(&grey);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(0, m.ascent(), s);
  }
  img.coverage.resize(size_t(img.width) * img.height);
  for (int y = 0; y < img.height; ++y)
    std::copy_n(grey.constScanLine(y), img.width, img.coverage.data() + size_t(y) * img.width);
  return img;
}

void QtBackend::TextsChanged(HWND hwnd, const std::vector<ClientText> &texts) {
  if (TopWindow *w = Window(hwnd)) w->client()->SetTexts(texts);
}

void QtBackend::OpenMessageBox(int request, const MessageBoxRequest &req) {
  QMessageBox *box = MakeMessageBox(request, req, Window(req.owner), sink_);
  modals_[request] = box;
  box->show();
}

void QtBackend::OpenDialog(int request, const DialogRequest &req) {
  TopWindow *owner = Window(req.owner);
  auto *dlg = new TemplateDialog(request, req, owner ? owner->client() : nullptr, sink_);
  modals_[request] = dlg;
  dlg->show();
}

void QtBackend::OpenFileDialog(int request, const FileDialogRequest &req) {
  QFileDialog *dlg = MakeFileDialog(request, req, Window(req.owner), sink_);
  modals_[request] = dlg;
  dlg->show();
}

void QtBackend::CloseModal(int request) {
  auto it = modals_.find(request);
  if (it == modals_.end()) return;
  QPointer<QWidget> w = it->second;
  modals_.erase(it);
  if (w) {
    w->hide();
    delete w.data();
  }
}

void QtBackend::ShowHelp(HWND, const std::string &path, UINT command, DWORD) {
  if (!help_) help_ = std::make_unique<HelpViewer>();
  help_->Open(path, command);
}

}  // namespace host::qt
