// SPDX-License-Identifier: MIT
#include "top_window.h"

#include <cmath>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QMimeData>
#include <QUrl>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "host/api/user.h"
#include "frame_extents.h"
#include "icon.h"
#include "x_direct.h"

namespace host::qt {

QString TitleText(const std::string &title) {
  return QString::fromLocal8Bit(title.data(), qsizetype(title.size()))
      .replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
}

UINT VirtualKey(int qtKey) {
  static const std::map<int, UINT> keys = {
      {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},     {Qt::Key_Return, VK_RETURN},
      {Qt::Key_Enter, VK_RETURN},   {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
      {Qt::Key_PageUp, VK_PRIOR},   {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
      {Qt::Key_Home, VK_HOME},      {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
      {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Down, VK_DOWN},     {Qt::Key_Insert, VK_INSERT},
      {Qt::Key_Delete, VK_DELETE},  {Qt::Key_BracketLeft, VK_OEM_4}, {Qt::Key_BracketRight, VK_OEM_6}};
  if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
    return UINT(qtKey);  // the same codes as ASCII digits and capitals
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return UINT(VK_F1 + (qtKey - Qt::Key_F1));
  auto it = keys.find(qtKey);
  return it == keys.end() ? 0 : it->second;
}

ClientView::ClientView(HWND hwnd, const EventSink &sink, QWidget *parent)
    : QWidget(parent), hwnd_(hwnd), sink_(sink) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  setMinimumSize(1, 1);
  // On X the pixels go from the layer's buffer to the window with no copy
  // of ours and no painter: Qt does not paint this widget itself.
  x_ = XDirect::Make(this);
  if (x_) setAttribute(Qt::WA_PaintOnScreen);
}

QPaintEngine *ClientView::paintEngine() const { return x_ ? nullptr : QWidget::paintEngine(); }

void ClientView::SetLayerSize(int16_t width, int16_t height) {
  QSize size(std::max<int>(width, 0), std::max<int>(height, 0));
  if (size == layerSize_) return;
  layerSize_ = size;
  update();
}

void ClientView::ShowPixels(const RECT &rect, const ClientPixels &pixels) {
  if (x_) x_->SetBuffer(pixels);
  const auto *bits = reinterpret_cast<const uchar *>(pixels.pixels);
  const int width = std::max<int>(pixels.width, 0), height = std::max<int>(pixels.height, 0);
  if (image_.constBits() != bits || image_.width() != width || image_.height() != height ||
      image_.bytesPerLine() != qsizetype(pixels.stride) * 4) {
    // A read-only image on the layer's buffer: painting it never copies it.
    // The top byte of each pixel is 0, which Format_RGB32 ignores.
    image_ = bits && width > 0 && height > 0
                 ? QImage(bits, width, height, qsizetype(pixels.stride) * 4, QImage::Format_RGB32)
                 : QImage();
    SetLayerSize(int16_t(width), int16_t(height));
    update();
    return;
  }
  int left = std::max<int>(rect.left, 0), top = std::max<int>(rect.top, 0);
  int right = std::min<int>(rect.right, width);
  int bottom = std::min<int>(rect.bottom, height);
  if (left < right && top < bottom) update(left, top, right - left, bottom - top);
}

static QRect ToQRect(const RECT &r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

void ClientView::SetTexts(const std::vector<ClientText> &texts) {
  for (const ClientText &t : texts_) update(ToQRect(t.rect));
  texts_ = texts;
  for (const ClientText &t : texts_) update(ToQRect(t.rect));
}

// Each line on its background, drawn by Qt at the device's resolution.
void ClientView::PaintTexts(QPainter &p, const QRect &part) {
  const QFont font = QApplication::font();
  const int ascent = QFontMetrics(font).ascent();
  p.setFont(font);
  for (const ClientText &t : texts_) {
    const QRect r = ToQRect(t.rect) & part;
    if (r.isEmpty()) continue;
    p.setClipRect(r);
    p.fillRect(r, QColor::fromRgb(t.bg));
    p.setPen(QColor::fromRgb(t.fg));
    p.drawText(t.x, t.y + ascent, QString::fromLocal8Bit(t.text.data(), qsizetype(t.text.size())));
  }
}

void ClientView::paintEvent(QPaintEvent *event) {
  if (x_) {
    x_->Put(event->region());
    return;
  }
  QPainter p(this);
  // Part by part, each clipped to itself: an image drawn inside one
  // rectangle is copied row by row, while a clip of several rectangles goes
  // through the general blending.
  for (const QRect &r : event->region()) {
    p.setClipRect(r);
    const QRect in = r & image_.rect();
    if (!in.isEmpty()) p.drawImage(in.topLeft(), Opaque(in));
    // Outside the layer's pixels (the window is larger until the layer has
    // answered a resize): the window background, the layer's COLOR_WINDOW.
    for (const QRect &part : QRegion(r) - QRegion(image_.rect()))
      p.fillRect(part, QApplication::palette().color(QPalette::Active, QPalette::Base));
    if (!in.isEmpty() && devicePixelRatioF() != 1.0) PaintTexts(p, in);
  }
}

// Format_RGB32 means 0xFFRRGGBB, and Qt copies such pixels as they are into
// a backing store with alpha (Wayland's): the layer's 0x00RRGGBB would reach
// the compositor transparent. The part is copied with its top bytes set.
const QImage &ClientView::Opaque(const QRect &part) {
  if (opaque_.width() < part.width() || opaque_.height() < part.height())
    opaque_ = QImage(std::max(part.width(), opaque_.width()), std::max(part.height(), opaque_.height()),
                     QImage::Format_RGB32);
  for (int y = 0; y < part.height(); ++y) {
    const auto *s = reinterpret_cast<const uint32_t *>(image_.constScanLine(part.top() + y)) + part.left();
    auto *d = reinterpret_cast<uint32_t *>(opaque_.scanLine(y));
    for (int x = 0; x < part.width(); ++x) d[x] = s[x] | 0xFF000000u;
  }
  opaqueView_ = QImage(opaque_.constBits(), part.width(), part.height(), opaque_.bytesPerLine(),
                       QImage::Format_RGB32);
  return opaqueView_;
}

void ClientView::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  Event ev = MakeEvent(Event::kDoubleClick, hwnd_);
  const QPoint p = event->position().toPoint();
  ev.x = int16_t(std::clamp(p.x(), 0, 32767));
  ev.y = int16_t(std::clamp(p.y(), 0, 32767));
  sink_(ev);
}

void ClientView::resizeEvent(QResizeEvent *) {
  // Sizes that the layer set come back here too; so does a size the window
  // manager insists on, which is reported once, not again after every answer.
  // Full screen, the sizes come while the menu bar goes and the window
  // manager grows the window: each is reported, the last one counts.
  auto *top = dynamic_cast<TopWindow *>(window());
  const bool full = top ? top->FullScreen() : window()->isFullScreen();
  if (size() == layerSize_ && !full) {
    lastReported_ = QSize();
    return;
  }
  if (full) lastReported_ = QSize();
  if (window()->isMinimized() || size() == lastReported_) return;
  if (!full && top && top->RestoreAfterFullScreen()) return;
  lastReported_ = size();
  Event ev = MakeEvent(Event::kResized);
  ev.hwnd = hwnd_;
  ev.width = int16_t(std::min(width(), 32767));
  ev.height = int16_t(std::min(height(), 32767));
  sink_(ev);
}

TopWindow::TopWindow(const WindowInfo &info, const EventSink &sink)
    : QWidget(nullptr), hwnd_(info.hwnd), sink_(sink) {
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (info.menu) {
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    BuildMenu(*info.menu);
    // As wide as the whole menu bar at least: a narrower one would put the
    // last menus out of sight behind its extension button.
    setMinimumWidth(menuBar_->sizeHint().width());
  }
  client_ = new ClientView(hwnd_, sink_, this);
  layout->addWidget(client_);
  setAcceptDrops(true);  // the layer passes drops on to windows that take them
  setWindowIcon(IconFromResource(info.icon));
  SetTitle(info.title);
  client_->SetLayerSize(info.clientWidth, info.clientHeight);
  SetClientSize(info.clientWidth, info.clientHeight);
}

void TopWindow::BuildMenu(const MENURES &menu) {
  for (UINT p = 0; p < menu.count; ++p) {
    const POPUPRES &popup = menu.popups[p];
    QMenu *m = menuBar_->addMenu(QString::fromLocal8Bit(popup.text));
    // The layer hears once that the bar was entered, before any choice.
    QObject::connect(m, &QMenu::aboutToShow, this, [this] {
      if (inMenu_ || !layerEnabled_) return;
      inMenu_ = true;
      Event ev = MakeEvent(Event::kMenuEntered);
      ev.hwnd = hwnd_;
      sink_(ev);
    });
    QObject::connect(m, &QMenu::aboutToHide, this, [this] {
      QTimer::singleShot(0, this, [this] {
        if (QApplication::activePopupWidget()) return;
        inMenu_ = false;
        if (fullScreen_ && menuBar_) HideMenuBar();
      });
    });
    for (UINT i = 0; i < popup.count; ++i) {
      const MENUITEMRES &item = popup.items[i];
      if (item.text == nullptr) {
        m->addSeparator();
        continue;
      }
      QAction *a = m->addAction(QString::fromLocal8Bit(item.text));
      a->setVisible(item.text[0] != '\0');
      UINT id = item.id;
      actions_[id] = a;
      QObject::connect(a, &QAction::triggered, this, [this, id] {
        SetCheck(id, checks_[id]);  // the layer owns the check marks
        if (!layerEnabled_) return;
        Event ev = MakeEvent(Event::kMenuCommand);
        ev.hwnd = hwnd_;
        ev.id = id;
        sink_(ev);
      });
    }
  }
}

void TopWindow::SetTitle(const std::string &title) { setWindowTitle(TitleText(title)); }

void TopWindow::SetClientSize(int16_t width, int16_t height) {
  if (width <= 0 || height <= 0) return;  // minimized: Qt keeps the restore size
  client_->SetLayerSize(width, height);
  if (fullScreen_) return;  // the screen's size, which the window has or will report
  if (client_->size() == QSize(width, height) && isVisible()) return;
  if (isMaximized()) showNormal();  // the layer wants another size than the screen's
  int extra;  // what the menu bar takes above the client view
  if (menuBar_ && !menuBar_->isHidden()) {
    extra = MenuBarHeight(width);
  } else if (isVisible()) {
    extra = this->height() - client_->height();
  } else {
    extra = 0;
  }
  const bool grows = isVisible() && (width > this->width() || height + extra > this->height());
  resize(width, height + extra);
  // On Wayland a window cannot place itself, and grown it may reach past the
  // screen's edge, where on X the layer moves it back. Shown again, it is
  // placed by the compositor, which keeps a new window on the screen.
  if (grows && QGuiApplication::platformName() == QLatin1String("wayland")) {
    hide();
    show();
  }
}

// At a fractional scale (1.5) a menu bar of 19 pixels ends inside a device
// pixel, and the client view below it loses a row to the rounding (299 for
// 300). The bar is made as much taller as puts its end on a device pixel.
int TopWindow::MenuBarHeight(int width) {
  menuBar_->setMinimumHeight(0);
  int natural = menuBar_->heightForWidth(width);
  if (natural < 0) natural = menuBar_->sizeHint().height();
  const qreal ratio = devicePixelRatioF();
  int h = natural;
  while (h < natural + 8 && std::abs(h * ratio - std::round(h * ratio)) > 1e-3) ++h;
  if (h == natural + 8) h = natural;  // no such height near: as it is
  if (h != natural) menuBar_->setMinimumHeight(h);
  return h;
}

void TopWindow::SetMinimized(bool minimized) {
  if (minimized == minimized_) return;
  minimized_ = minimized;
  if (minimized) showMinimized();
  else showNormal();
}

void TopWindow::SetFullScreen(bool fullScreen) {
  if (fullScreen == fullScreen_) return;
  fullScreen_ = fullScreen;
  // The sizes of the way back come already while the menu bar shows again.
  if (fullScreen) leftFullScreen_.invalidate();
  else leftFullScreen_.start();
  if (menuBar_ && fullScreen) HideMenuBar();
  if (menuBar_ && !fullScreen) menuBar_->show();
  if (fullScreen) showFullScreen();
  else showNormal();
}

void TopWindow::PlaceFrame(int16_t x, int16_t y) {
  frameAt_ = QPoint(x, y);
  placing_.start();
  move(x, y);
  PlacePending();
}

// Extents of 0 may be the fullscreen frame's, not yet the normal one's: a
// frame of none (a window manager without decorations) is what move() did.
void TopWindow::PlacePending() {
  if (!frameAt_) return;
  QMargins extents;
  if (isVisible() && !fullScreen_ && FrameExtents(this, &extents) && !extents.isNull()) {
    const QPoint at = *frameAt_ + QPoint(extents.left(), extents.top());
    frameAt_.reset();
    if (windowHandle() && windowHandle()->position() != at) windowHandle()->setPosition(at);
    return;
  }
  if (placing_.elapsed() > 2000) {
    frameAt_.reset();
    return;
  }
  if (!placeTimer_) {
    placeTimer_ = new QTimer(this);
    placeTimer_->setSingleShot(true);
    connect(placeTimer_, &QTimer::timeout, this, [this] { PlacePending(); });
  }
  placeTimer_->start(20);
}

bool TopWindow::RestoreAfterFullScreen() {
  if (!leftFullScreen_.isValid() || fullScreen_) return false;
  const bool recent = leftFullScreen_.elapsed() < 1000;
  leftFullScreen_.invalidate();
  if (!recent) return false;
  QTimer::singleShot(0, this, [this] {
    const QSize want = client_->LayerSize();
    SetClientSize(int16_t(want.width()), int16_t(want.height()));
  });
  return true;
}

// A menu bar left in its keyboard mode would keep the keys (Esc among them)
// while hidden: the window takes them back.
void TopWindow::HideMenuBar() {
  menuBar_->hide();
  setFocus(Qt::OtherFocusReason);
}

bool TopWindow::OpenMenuByAlt(QKeyEvent *event) {
  if (!fullScreen_ || !menuBar_ || !layerEnabled_ || menuBar_->isVisible()) return false;
  if (event->key() == Qt::Key_Alt) {  // the bar's own mnemonics take the next key
    menuBar_->show();
    return true;
  }
  if (!(event->modifiers() & Qt::AltModifier)) return false;
  for (QAction *a : menuBar_->actions()) {
    const QString t = a->text();
    const qsizetype amp = t.indexOf(QLatin1Char('&'));
    if (amp >= 0 && amp + 1 < t.size() && t[amp + 1].toUpper().unicode() == event->key()) {
      menuBar_->show();
      menuBar_->setActiveAction(a);
      return true;
    }
  }
  return false;
}

void TopWindow::SetCheck(UINT id, bool checked) {
  checks_[id] = checked;
  auto it = actions_.find(id);
  if (it == actions_.end()) return;
  it->second->setCheckable(checked);
  it->second->setChecked(checked);
}

void TopWindow::SetItemEnabled(UINT id, bool enabled) {
  auto it = actions_.find(id);
  if (it != actions_.end()) it->second->setEnabled(enabled);
}

void TopWindow::SetItemText(UINT id, const std::string &text) {
  auto it = actions_.find(id);
  if (it == actions_.end()) return;
  it->second->setText(QString::fromLocal8Bit(text.data(), qsizetype(text.size())));
  it->second->setVisible(!text.empty());
}

namespace {

// The local files among the URLs of a drag (a text/uri-list).
std::vector<std::string> LocalFiles(const QMimeData *data) {
  std::vector<std::string> paths;
  if (data == nullptr) return paths;
  for (const QUrl &url : data->urls())
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  return paths;
}

}  // namespace

void TopWindow::dragEnterEvent(QDragEnterEvent *event) {
  if (layerEnabled_ && !LocalFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void TopWindow::dropEvent(QDropEvent *event) {
  std::vector<std::string> paths = LocalFiles(event->mimeData());
  if (!layerEnabled_ || paths.empty()) return;
  event->acceptProposedAction();
  Event ev = MakeEvent(Event::kFilesDropped, hwnd_);
  ev.paths = std::move(paths);
  sink_(ev);
}

void TopWindow::closeEvent(QCloseEvent *event) {
  if (released_) return;
  event->ignore();  // the layer decides; DestroyWindow removes the window
  if (!layerEnabled_) return;
  Event ev = MakeEvent(Event::kCloseRequested);
  ev.hwnd = hwnd_;
  sink_(ev);
}

// When the compositor answers a resize or shows the window again, Wayland's
// new buffer starts as a copy of the old one's top left (after fullscreen,
// the black around the picture), and nothing else marks it for a paint: the
// client view is painted whole.
bool TopWindow::eventFilter(QObject *watched, QEvent *event) {
  const bool resized = event->type() == QEvent::Resize || event->type() == QEvent::Expose;
  if (watched == windowHandle() && resized) client_->update();
  return QWidget::eventFilter(watched, event);
}

void TopWindow::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  if (windowHandle() && !filtering_) {
    windowHandle()->installEventFilter(this);
    filtering_ = true;
  }
}

void TopWindow::moveEvent(QMoveEvent *event) {
  QWidget::moveEvent(event);
  if (fullScreen_ || isMinimized()) return;
  Event ev = MakeEvent(Event::kMoved, hwnd_);
  ev.x = int16_t(std::clamp(pos().x(), -32768, 32767));
  ev.y = int16_t(std::clamp(pos().y(), -32768, 32767));
  sink_(ev);
}

void TopWindow::changeEvent(QEvent *event) {
  if (event->type() == QEvent::WindowStateChange) {
    bool now = isMinimized();
    if (now != minimized_) {
      minimized_ = now;
      Event ev = MakeEvent(now ? Event::kMinimize : Event::kRestore);
      ev.hwnd = hwnd_;
      sink_(ev);
    }
  } else if (event->type() == QEvent::ActivationChange && isActiveWindow() && layerEnabled_) {
    Event ev = MakeEvent(Event::kActivated);
    ev.hwnd = hwnd_;
    sink_(ev);
  }
  QWidget::changeEvent(event);
}

// Keys with Alt belong to the menu bar (its mnemonics never get here); the
// others go to the layer, which drops them while modal UI disables the window.
void TopWindow::keyPressEvent(QKeyEvent *event) {
  if (OpenMenuByAlt(event)) return;
  UINT vk = VirtualKey(event->key());
  if (vk == 0 || (event->modifiers() & Qt::AltModifier) || !layerEnabled_) {
    QWidget::keyPressEvent(event);
    return;
  }
  Event ev = MakeEvent(Event::kKeyDown, hwnd_);
  ev.id = vk;
  if (event->modifiers() & Qt::ControlModifier) ev.modifiers |= Event::kCtrl;
  if (event->modifiers() & Qt::ShiftModifier) ev.modifiers |= Event::kShift;
  sink_(ev);
}

}  // namespace host::qt
