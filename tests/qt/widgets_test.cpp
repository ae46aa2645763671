// SPDX-License-Identifier: MIT
// The Qt backend's widgets on Qt's offscreen platform: windows, menus,
// client pixels, the template dialog, the file-open dialog, the help viewer,
// and the wait for events.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <QKeyEvent>

#include "host/api/shell.h"
#include "host/api/user.h"
#include "host/backends/qt/dialogs.h"
#include "host/backends/qt/help_viewer.h"
#include "host/backends/qt/qt_backend.h"

namespace {

using host::Event;
using host::qt::QtBackend;

const MENUITEMRES kFile[] = {{"&Open...", 101}};
const MENUITEMRES kSize[] = {{"&Actual", 201}, {"&Stretchable", 202}};
const POPUPRES kPopups[] = {{"&File", kFile, 1}, {"&Size", kSize, 2}};
const MENURES kMenu = {kPopups, 2};

const DWORD kIconPalette[16] = {0, 0x0000FF, 0xFFFF00};
BYTE kIconPixels[32 * 32], kIconMask[32 * 32];
const ICONRES kIcon = {32, 32, kIconPalette, kIconPixels, kIconMask};

const DLGITEMRES kAboutItems[] = {
    {"button", IDOK, 0x50020000, 125, 143, 32, 14, "OK"},
    {"static", -1, 0x50000003, 10, 6, 16, 16, "ICON_1"},
    {"static", -1, 0x50020000, 80, 9, 38, 9, "Kavrel (TM)"},
    {"static", -1, 0x50020000, 79, 24, 39, 9, "Version 2.8"},
};
const DLGRES kAbout = {0x00C80080, 47, 15, 198, 185, "About Kavrel", kAboutItems, 4};

// One backend for the whole program: it holds the QApplication.
QtBackend *backend;

// Takes the events waiting now (the backend only looks, it does not wait).
std::vector<Event> Drain() {
  std::vector<Event> out;
  Event ev;
  while (backend->WaitEvent(0, &ev)) out.push_back(ev);
  return out;
}

host::WindowInfo MainInfo(HWND hwnd) {
  host::WindowInfo info{};
  info.hwnd = hwnd;
  info.style = WS_OVERLAPPEDWINDOW;
  info.title = "Kavrel";
  info.icon = &kIcon;
  info.menu = &kMenu;
  info.clientWidth = 320;
  info.clientHeight = 200;
  return info;
}

// Client pixels in their own pages, so that the test can take them away
// and any later read of them ends the test with SIGSEGV.
struct Pages {
  size_t bytes;
  uint32_t *pixels;
  Pages(int width, int height, uint32_t colour)
      : bytes(size_t(width) * height * 4),
        pixels(static_cast<uint32_t *>(
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {
    std::fill_n(pixels, size_t(width) * height, colour);
  }
  ~Pages() { Unmap(); }
  void Unmap() {
    if (pixels) munmap(pixels, bytes);
    pixels = nullptr;
  }
};

// Collects the areas a widget repaints.
struct PaintLog : QObject {
  QRegion painted;
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent *>(e)->region();
    return false;
  }
};

// The view shows the layer's buffer without copying it: what is pushed is
// what is repainted, and a buffer replaced by a new one (after a resize) or
// left behind by a destroyed window is never read again.
TEST(QtWindow, ShowsTitleClientSizeAndThePushedPixelsOfTheBufferItHolds) {
  backend->WindowCreated(MainInfo(1));
  backend->WindowShown(1, true);
  host::qt::TopWindow *w = backend->Window(1);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->client()->size(), QSize(320, 200));
  backend->TitleChanged(1, "Kavrel [a[*].fli]");
  EXPECT_EQ(w->windowTitle(), "Kavrel [a[*][*].fli]");  // shown literally
  EXPECT_FALSE(w->windowIcon().isNull());

  Pages first(320, 200, 0x123456);
  backend->PixelsChanged(1, RECT{0, 0, 320, 200}, {first.pixels, 320, 200, 320});
  Drain();
  PaintLog log;
  w->client()->installEventFilter(&log);
  for (int y = 20; y < 40; ++y) std::fill_n(first.pixels + y * 320 + 10, 20, 0xABCDEF);
  backend->PixelsChanged(1, RECT{10, 20, 30, 40}, {first.pixels, 320, 200, 320});
  Drain();
  EXPECT_EQ(log.painted, QRegion(10, 20, 20, 20));  // only what was pushed
  QImage shown = w->client()->grab().toImage();
  EXPECT_EQ(shown.pixel(10, 20) & 0xFFFFFF, 0xABCDEFu);
  EXPECT_EQ(shown.pixel(29, 39) & 0xFFFFFF, 0xABCDEFu);
  EXPECT_EQ(shown.pixel(30, 39) & 0xFFFFFF, 0x123456u);
  EXPECT_EQ(shown.pixel(9, 20) & 0xFFFFFF, 0x123456u);

  // A resize hands over a new buffer; the old one goes.
  Pages second(321, 201, 0x00FF00);
  backend->SizeChanged(1, 0, 0, 321, 201);
  backend->PixelsChanged(1, RECT{0, 0, 321, 201}, {second.pixels, 321, 201, 321});
  first.Unmap();
  Drain();
  EXPECT_EQ(w->client()->size(), QSize(321, 201));
  EXPECT_EQ(w->client()->LayerSize(), QSize(321, 201));
  shown = w->client()->grab().toImage();
  EXPECT_EQ(shown.pixel(0, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(shown.pixel(320, 200) & 0xFFFFFF, 0x00FF00u);
  w->client()->removeEventFilter(&log);

  backend->WindowDestroyed(1);
  second.Unmap();
  Drain();
  EXPECT_FALSE(backend->Window(1));
}

// The layer's window and text colours are the palette's base and text, as
// the theme sets them (a dark one here); the others stay the layer's own.
TEST(QtWindow, SystemColoursComeFromThePalette) {
  const QPalette before = QApplication::palette();
  QPalette dark = before;
  dark.setColor(QPalette::Base, QColor(0x20, 0x21, 0x24));
  dark.setColor(QPalette::Text, QColor(0xE8, 0xEA, 0xED));
  dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
  QApplication::setPalette(dark);
  uint32_t rgb = 0;
  EXPECT_TRUE(backend->SystemColour(COLOR_WINDOW, &rgb));
  EXPECT_EQ(rgb, 0x202124u);
  EXPECT_TRUE(backend->SystemColour(COLOR_WINDOWTEXT, &rgb));
  EXPECT_EQ(rgb, 0xE8EAEDu);
  EXPECT_FALSE(backend->SystemColour(1, &rgb));  // the desktop colour: the layer's
  QApplication::setPalette(before);
}

TEST(QtWindow, MenuReportsEntryCommandsAndKeepsTheLayersCheckMarks) {
  backend->WindowCreated(MainInfo(2));
  backend->WindowShown(2, true);
  host::qt::TopWindow *w = backend->Window(2);
  QMenuBar *bar = w->findChild<QMenuBar *>();
  ASSERT_TRUE(bar);
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[1]->text(), "&Size");
  QMenu *size = bar->actions()[1]->menu();
  QAction *actual = size->actions()[0], *stretch = size->actions()[1];

  backend->MenuCheckChanged(2, 201, true);
  EXPECT_TRUE(actual->isChecked());
  Drain();
  emit size->aboutToShow();
  stretch->trigger();
  std::vector<Event> evs = Drain();
  ASSERT_EQ(evs.size(), 2u);
  EXPECT_EQ(evs[0].kind, Event::kMenuEntered);
  EXPECT_EQ(evs[1].kind, Event::kMenuCommand);
  EXPECT_EQ(evs[1].id, 202u);
  EXPECT_EQ(evs[1].hwnd, 2);
  // Choosing an item does not move the marks; only the layer does.
  EXPECT_TRUE(actual->isChecked());
  EXPECT_FALSE(stretch->isChecked());
  backend->MenuCheckChanged(2, 201, false);
  backend->MenuCheckChanged(2, 202, true);
  EXPECT_FALSE(actual->isChecked());
  EXPECT_TRUE(stretch->isChecked());

  // While the layer has the window disabled, menu choices are not reported.
  backend->EnabledChanged(2, false);
  actual->trigger();
  EXPECT_TRUE(Drain().empty());
  backend->EnabledChanged(2, true);

  w->close();  // the window manager's close: reported, the window stays
  evs = Drain();
  ASSERT_EQ(evs.size(), 1u);
  EXPECT_EQ(evs[0].kind, Event::kCloseRequested);
  EXPECT_TRUE(w->isVisible());
  backend->WindowDestroyed(2);
}

// Keys become their virtual-key codes; keys with Alt (the menu's) and keys
// while the layer has the window disabled are not reported.
TEST(QtWindow, KeysAreReportedAsVirtualKeys) {
  backend->WindowCreated(MainInfo(3));
  backend->WindowShown(3, true);
  host::qt::TopWindow *w = backend->Window(3);
  Drain();
  auto press = [w](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent ev(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &ev);
  };
  const struct { int key; UINT vk; } keys[] = {
      {Qt::Key_Space, VK_SPACE}, {Qt::Key_Left, VK_LEFT}, {Qt::Key_Right, VK_RIGHT},
      {Qt::Key_Home, VK_HOME},   {Qt::Key_F1, VK_F1},     {Qt::Key_F12, VK_F1 + 11},
      {Qt::Key_A, 'A'},          {Qt::Key_7, '7'}};
  for (const auto &k : keys) press(k.key);
  press(Qt::Key_Right, Qt::AltModifier);
  press(Qt::Key_Launch0);  // no virtual key
  backend->EnabledChanged(3, false);
  press(Qt::Key_Space);
  backend->EnabledChanged(3, true);
  std::vector<Event> evs;
  for (const Event &e : Drain())
    if (e.kind != Event::kActivated) evs.push_back(e);  // the window came up
  ASSERT_EQ(evs.size(), std::size(keys));
  for (size_t i = 0; i < evs.size(); ++i) {
    EXPECT_EQ(evs[i].kind, Event::kKeyDown);
    EXPECT_EQ(evs[i].hwnd, 3);
    EXPECT_EQ(evs[i].id, keys[i].vk) << i;
  }
  backend->WindowDestroyed(3);
}

TEST(QtDialog, AboutBoxFromTheTemplate) {
  backend->WindowCreated(MainInfo(3));
  backend->WindowShown(3, true);
  host::DialogRequest req{3, 4, &kAbout, {nullptr, &kIcon, nullptr, nullptr}};
  backend->OpenDialog(7, req);
  auto *dlg = static_cast<host::qt::TemplateDialog *>(backend->Modal(7));
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->windowTitle(), "About Kavrel");
  host::qt::DialogUnits du(dlg->font());
  EXPECT_EQ(dlg->size(), QSize(du.X(198), du.Y(185)));
  QPoint origin = backend->Window(3)->client()->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(dlg->TemplatePosition(), origin + QPoint(du.X(47), du.Y(15)));

  auto *ok = dlg->findChild<QPushButton *>();
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->isDefault());
  EXPECT_EQ(ok->geometry(), QRect(du.X(125), du.Y(143), du.X(32), du.Y(14)));
  QStringList texts;
  QLabel *icon = nullptr;
  for (QLabel *l : dlg->findChildren<QLabel *>()) {
    if (!l->pixmap().isNull()) icon = l;
    else texts << l->text();
  }
  EXPECT_EQ(texts, QStringList({"Kavrel (TM)", "Version 2.8"}));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
  EXPECT_EQ(icon->pos(), QPoint(du.X(10), du.Y(6)));

  Drain();
  ok->click();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(dlg, &esc);
  dlg->close();   // Close on the system menu
  std::vector<Event> evs = Drain();
  ASSERT_EQ(evs.size(), 3u);
  EXPECT_EQ(evs[0].kind, Event::kDialogCommand);
  EXPECT_EQ(evs[0].id, UINT(IDOK));
  EXPECT_EQ(evs[1].kind, Event::kDialogEscape);
  EXPECT_EQ(evs[2].kind, Event::kDialogClose);
  for (const Event &e : evs) {
    EXPECT_EQ(e.request, 7);
    EXPECT_EQ(e.hwnd, 4);  // the dialog's own window
  }
  EXPECT_TRUE(dlg->isVisible());  // until the layer ends it
  backend->CloseModal(7);
  EXPECT_FALSE(backend->Modal(7));
  backend->WindowDestroyed(3);
}

// The names that the file-open dialog lists once the directory is read.
QStringList Listed(QFileDialog *dlg) {
  auto *model = dlg->findChild<QFileSystemModel *>();
  QModelIndex root = model->index(dlg->directory().absolutePath());
  for (int i = 0; i < 200 && model->canFetchMore(root); ++i) model->fetchMore(root);
  QStringList names;
  for (int i = 0; i < 200; ++i) {  // the model reads in the background
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    names.clear();
    for (int r = 0; r < model->rowCount(root); ++r) names << model->index(r, 0, root).data().toString();
    if (names.size() >= 2) break;
  }
  names.sort(Qt::CaseInsensitive);
  return names;
}

TEST(QtDialog, FileOpenListsFliFirstWithoutRegardToCaseAndTakesANewName) {
  QTemporaryDir dir;
  for (const char *name : {"a.fli", "B.FLI", "c.Fli", "d.flc", "E.FLC", "f.txt"}) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  QString oldDir = QDir::currentPath();
  QDir::setCurrent(dir.path());
  // Patterns named in the text show once, however the text separates them.
  host::FileDialogRequest req{0,
                              {{"Flies (*.FLI)", "*.FLI"},
                               {"Flics (*.FLC)", "*.FLC"},
                               {"Animations (*.FLI;*.FLC)", "*.FLI;*.FLC"},
                               {"Other", "*.FLX"}},
                              1, "", "", "", 128};
  backend->OpenFileDialog(8, req);
  auto *dlg = static_cast<QFileDialog *>(backend->Modal(8));
  ASSERT_TRUE(dlg);
  EXPECT_EQ(dlg->nameFilters(), QStringList({"Flies (*.FLI)", "Flics (*.FLC)",
                                             "Animations (*.FLI *.FLC)", "Other (*.FLX)"}));
  EXPECT_EQ(dlg->selectedNameFilter(), "Flies (*.FLI)");
  EXPECT_EQ(QDir(dlg->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
  EXPECT_EQ(Listed(dlg), QStringList({"a.fli", "B.FLI", "c.Fli"}));
  dlg->selectNameFilter("Flics (*.FLC)");
  EXPECT_EQ(Listed(dlg), QStringList({"d.flc", "E.FLC"}));

  Drain();
  dlg->findChild<QLineEdit *>("fileNameEdit")->setText("new.flc");  // typed; no such file
  static_cast<QDialog *>(dlg)->accept();
  std::vector<Event> evs = Drain();
  ASSERT_EQ(evs.size(), 1u);
  EXPECT_EQ(evs[0].kind, Event::kFileChosen);
  EXPECT_EQ(evs[0].request, 8);
  EXPECT_EQ(evs[0].id, 2u);
  EXPECT_EQ(QDir(QFileInfo(QString::fromStdString(evs[0].path)).absolutePath()).canonicalPath(),
            QDir(dir.path()).canonicalPath());
  EXPECT_EQ(QFileInfo(QString::fromStdString(evs[0].path)).fileName(), "new.flc");
  backend->CloseModal(8);

  // A path longer than the caller can hold is not handed on.
  req.maxPath = 8;
  backend->OpenFileDialog(9, req);
  dlg = static_cast<QFileDialog *>(backend->Modal(9));
  dlg->findChild<QLineEdit *>("fileNameEdit")->setText("a.fli");
  static_cast<QDialog *>(dlg)->accept();
  EXPECT_TRUE(Drain().empty());
  dlg->reject();
  evs = Drain();
  ASSERT_EQ(evs.size(), 1u);
  EXPECT_EQ(evs[0].kind, Event::kFileCancelled);
  backend->CloseModal(9);
  QDir::setCurrent(oldDir);
}

TEST(QtHelp, ViewerShowsTheIndexFollowsLinksAndReportsAMissingFile) {
  backend->ShowHelp(0, KAVREL_HELP_FILE, HELP_INDEX, 0);
  host::qt::HelpViewer *v = backend->Help();
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->isVisible());
  EXPECT_EQ(v->CurrentTopic(), "index");
  EXPECT_TRUE(v->Html().contains("#sizes"));
  v->ShowTopic("sizes");
  EXPECT_TRUE(v->Html().contains("Stretchable"));
  v->Back();
  EXPECT_EQ(v->CurrentTopic(), "index");

  backend->ShowHelp(0, "/nonexistent/kavrel.hlp", HELP_INDEX, 0);
  EXPECT_EQ(v->CurrentTopic(), "");
  EXPECT_TRUE(v->isVisible());
  EXPECT_TRUE(v->Html().contains("Cannot open the help file"));
  EXPECT_TRUE(v->Html().contains("/nonexistent/kavrel.hlp"));
  backend->ShowHelp(0, KAVREL_HELP_FILE, HELP_QUIT, 0);
  EXPECT_FALSE(v->isVisible());
}

double CpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

TEST(QtWait, SleepsUntilTheDeadlineWithoutSpinningAndWakesForInput) {
  backend->WindowCreated(MainInfo(5));
  backend->WindowShown(5, true);
  Drain();
  Event ev;
  double cpu = CpuSeconds();
  host::Millis start = backend->Now();
  EXPECT_FALSE(backend->WaitEvent(start + 500, &ev));
  host::Millis waited = backend->Now() - start;
  EXPECT_GE(waited, 500u);
  EXPECT_LT(waited, 700u);
  EXPECT_LT(CpuSeconds() - cpu, 0.05);

  // Input during the wait ends it.
  QTimer::singleShot(50, [] { backend->Window(5)->close(); });
  start = backend->Now();
  ASSERT_TRUE(backend->WaitEvent(host::kNoDeadline, &ev));
  EXPECT_EQ(ev.kind, Event::kCloseRequested);
  EXPECT_LT(backend->Now() - start, 400u);
  backend->WindowDestroyed(5);
}

// The settings go to the user's config folder, here the test's own (main).
TEST(QtSettings, KeptInTheConfigFolderAndReadBackAfresh) {
  std::string value;
  EXPECT_FALSE(backend->ReadSetting("Play/Pace", &value));
  backend->WriteSetting("Play/Pace", "file");
  backend->WriteSetting("Size/Mode", "202");
  QFile file(qEnvironmentVariable("XDG_CONFIG_HOME") + "/kavrel/kavrel.conf");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.contains("[Play]\nPace=file")) << text.toStdString();
  ASSERT_TRUE(backend->ReadSetting("Size/Mode", &value));
  EXPECT_EQ(value, "202");
  backend->RemoveSetting("Size/Mode");
  EXPECT_FALSE(backend->ReadSetting("Size/Mode", &value));
  ASSERT_TRUE(backend->ReadSetting("Play/Pace", &value));
  EXPECT_EQ(value, "file");
}

// A settings file that is no file of settings is left alone: a FIFO (which
// opening would wait on for ever) and a file over 1 MiB read as unset and are
// not written over, said in one line; a file of 1 MiB is still read. Should
// the FIFO be opened anyway, a helper opens its other end after 2 s so that
// the test fails instead of hanging.
TEST(QtSettings, AFifoOrAHugeFileIsIgnoredInOneLineAndKept) {
  const QString dir = qEnvironmentVariable("XDG_CONFIG_HOME") + "/kavrel";
  const QByteArray path = QFile::encodeName(dir + "/kavrel.conf");
  ASSERT_TRUE(QDir().mkpath(dir));
  // Valid settings padded by a comment line to `size` bytes.
  auto padded = [](size_t size) {
    std::string text = "[Play]\nPace=file\n;";
    text.resize(size - 1, 'x');
    return text + "\n";
  };
  const struct {
    const char *what;
    size_t size;  // 0: a FIFO
    bool ignored;
  } cases[] = {{"a FIFO", 0, true}, {"1 MiB and a byte", (1 << 20) + 1, true}, {"1 MiB", 1 << 20, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(QFile::decodeName(path));
    std::string text;
    if (c.size == 0) {
      ASSERT_EQ(mkfifo(path.constData(), 0600), 0);
    } else {
      text = padded(c.size);
      QFile f(QFile::decodeName(path));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(text.data(), qint64(text.size()));
    }
    std::atomic<bool> done{false};
    std::thread release([&] {
      auto start = std::chrono::steady_clock::now();
      while (!done) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (c.size == 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(2)) {
          int fd = open(path.constData(), O_RDWR | O_NONBLOCK);
          if (fd >= 0) close(fd);
        }
      }
    });
    auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    std::string value;
    bool read = backend->ReadSetting("Play/Pace", &value);
    backend->WriteSetting("Play/Pace", "classic");
    backend->RemoveSetting("Size/Mode");
    std::string said = testing::internal::GetCapturedStderr();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    release.join();
    EXPECT_LT(seconds, 1.5);
    struct stat st;
    ASSERT_EQ(stat(path.constData(), &st), 0);
    if (c.ignored) {
      EXPECT_FALSE(read);
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      EXPECT_NE(said.find(path.toStdString()), std::string::npos) << said;
      if (c.size == 0) {
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
      } else {
        QFile f(QFile::decodeName(path));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().toStdString() == text) << "the file was written over";
      }
    } else {
      ASSERT_TRUE(read);
      EXPECT_EQ(value, "file");
      EXPECT_EQ(said, "");
      ASSERT_TRUE(backend->ReadSetting("Play/Pace", &value));
      EXPECT_EQ(value, "classic");
    }
  }
  // Gone, the settings are kept again.
  QFile::remove(QFile::decodeName(path));
  std::string value;
  backend->WriteSetting("Play/Pace", "file");
  EXPECT_TRUE(backend->ReadSetting("Play/Pace", &value));
}

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;  // no test reads or writes the user's settings
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  testing::InitGoogleTest(&argc, argv);
  QtBackend b(argc, argv);
  backend = &b;
  return RUN_ALL_TESTS();
}
