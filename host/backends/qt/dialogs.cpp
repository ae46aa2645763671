// SPDX-License-Identifier: MIT
#include "dialogs.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "host/api/user.h"
#include "icon.h"

namespace host::qt {
namespace {

// Builds the Qt widgets for template dialogs, message boxes and file dialogs, and turns what the
// user does in them into events for the sink. Each event carries the number of the request it
// answers. The widgets are returned or constructed without being shown, so that is left to the
// caller. A template dialog does not end itself: its buttons, Close and Escape only report, and it
// stays open until the layer acts.
constexpr DWORD kStaticTypeMask = 0x0F;
// The kind of control sits in the low four bits below the window flags, so a style must be masked
// before it is compared: 0x50000001 gives 1, BS_DEFPUSHBUTTON.
constexpr DWORD kButtonTypeMask = 0x0F;

// A null name matches no class, and case does not count, so "BUTTON" is a "button".
bool IsClass(const char *name, const char *want) {
  return name && QString::fromLatin1(name).compare(QLatin1String(want), Qt::CaseInsensitive) == 0;
}

// Whether the template has an explicit default push button.
bool HasDefaultButton(const DLGRES &t) {
  for (UINT i = 0; i < t.count; ++i)
    if (IsClass(t.items[i].className, "button") &&
        (t.items[i].style & kButtonTypeMask) == BS_DEFPUSHBUTTON)
      return true;
  return false;
}

}  // namespace

DialogUnits::DialogUnits(const QFont &font) {
  QFontMetrics fm(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Average letter width, rounded: the 52 letters divided by 26 give twice the average, and adding
  // 1 before halving rounds up. A total of 338 gives 13, then 7 for an average of 6.5.
  baseX = (fm.horizontalAdvance(letters) / 26 + 1) / 2;
  baseY = fm.height();
  if (baseX < 1) baseX = 1;
  if (baseY < 1) baseY = 1;
}

TemplateDialog::TemplateDialog(int request, const DialogRequest &req, QWidget *ownerClient,
                               const EventSink &sink)
    : QDialog(ownerClient ? ownerClient->window() : nullptr),
      request_(request),
      dialog_(req.dialog),
      sink_(sink) {
  const DLGRES &t = *req.tmpl;
  DialogUnits du(font());
  setWindowTitle(QString::fromLocal8Bit(t.caption ? t.caption : ""));
  setWindowModality(Qt::WindowModal);
  // A modal frame: a caption with Close, no minimize or maximize.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(du.X(t.cx), du.Y(t.cy));
  // Template positions count from the owner's client area, while move() on a window takes screen
  // coordinates. Without an owner they count from the screen's origin.
  QPoint origin = ownerClient ? ownerClient->mapToGlobal(QPoint(0, 0)) : QPoint(0, 0);
  position_ = origin + QPoint(du.X(t.x), du.Y(t.y));
  move(position_);

  // An explicit default push button wins; else the OK button is the default.
  const bool haveDefault = HasDefaultButton(t);
  for (UINT i = 0; i < t.count; ++i) {
    const DLGITEMRES &item = t.items[i];
    QRect geom(du.X(item.x), du.Y(item.y), du.X(item.cx), du.Y(item.cy));
    QString text = QString::fromLocal8Bit(item.text ? item.text : "");
    QWidget *w = nullptr;
    if (IsClass(item.className, "button"))
      w = AddButton(item, text, haveDefault);
    else
      w = AddStatic(item, i < req.icons.size() ? req.icons[i] : nullptr, text, &geom);
    // Set only now, because AddStatic may have changed the size in geom.
    w->setGeometry(geom);
    // Named by the position in the template, from control0 on, not by the control's id.
    w->setObjectName(QStringLiteral("control%1").arg(i));
  }
}

QWidget *TemplateDialog::AddButton(const DLGITEMRES &item, const QString &text, bool haveDefault) {
  auto *b = new QPushButton(text, this);
  bool def = haveDefault ? (item.style & kButtonTypeMask) == BS_DEFPUSHBUTTON : item.id == IDOK;
  b->setDefault(def);
  // Qt turns autoDefault on for buttons in a dialog; left on, a focused button would take Enter
  // away from the default one.
  b->setAutoDefault(false);
  if (def) b->setFocus();
  // Copied, so that a later click does not depend on the template item still being there.
  int16_t id = item.id;
  connect(b, &QPushButton::clicked, this, [this, id] {
    Event ev = MakeEvent(Event::kDialogCommand, dialog_);
    ev.request = request_;
    ev.id = UINT(id);
    sink_(ev);
  });
  return b;
}

// Takes every item that is not a button, whatever its class. It may resize geom but leaves its
// position alone.
QWidget *TemplateDialog::AddStatic(const DLGITEMRES &item, const ICONRES *icon, const QString &text,
                                   QRect *geom) {
  auto *l = new QLabel(this);
  if (IsClass(item.className, "static") && (item.style & kStaticTypeMask) == SS_ICON) {
    // An icon static takes the icon's own size.
    if (icon) {
      l->setPixmap(QPixmap::fromImage(IconImage(*icon)));
      geom->setSize(QSize(icon->width, icon->height));
    }
    // Without an icon the label stays empty at the template's size; the item's text is not shown
    // in either case.
    return l;
  }
  l->setText(text);
  DWORD align = item.style & kStaticTypeMask;
  l->setAlignment((align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft) |
                  Qt::AlignTop);
  // A text a little wider in this font than in the template's is not cut.
  geom->setWidth(std::max(geom->width(), l->sizeHint().width()));
  // Sizes only grow: a height of 8 with a hint of 13 becomes 13, while 20 stays 20.
  geom->setHeight(std::max(geom->height(), l->sizeHint().height()));
  return l;
}

// Does not call QDialog's version, which would go through reject() and so report an Escape as
// well.
void TemplateDialog::closeEvent(QCloseEvent *event) {
  event->ignore();  // the layer ends the dialog through EndDialog
  Event ev = MakeEvent(Event::kDialogClose, dialog_);
  ev.request = request_;
  sink_(ev);
}

// QDialog calls this on Escape. The base version is left out because it would hide the dialog
// before the layer has decided.
void TemplateDialog::reject() {
  Event ev = MakeEvent(Event::kDialogEscape, dialog_);
  ev.request = request_;
  sink_(ev);
}

QMessageBox *MakeMessageBox(int request, const MessageBoxRequest &req, QWidget *owner,
                            const EventSink &sink) {
  auto *box = new QMessageBox(owner);
  box->setWindowTitle(QString::fromLocal8Bit(req.caption.c_str()));
  box->setText(QString::fromLocal8Bit(req.text.c_str()));
  box->setIcon((req.style & 0xF0) == MB_ICONHAND ? QMessageBox::Critical : QMessageBox::NoIcon);
  box->setStandardButtons(QMessageBox::Ok);
  box->setWindowModality(Qt::WindowModal);
  // finished also comes when the box is closed by Escape or its title bar, so each way out gives
  // the same answer. The sink is captured by value because the lambda outlives this call.
  QObject::connect(box, &QMessageBox::finished, box, [request, sink] {
    Event ev = MakeEvent(Event::kMessageBoxClosed);
    ev.request = request;
    ev.id = IDOK;  // the one button
    sink(ev);
  });
  return box;
}

QString NameFilter(const std::string &description, const std::string &patterns) {
  QString desc = QString::fromLocal8Bit(description.c_str());
  QString pats = QString::fromLocal8Bit(patterns.c_str()).replace(';', ' ').simplified();
  // Qt takes the patterns from the parentheses at the end of the text. A
  // text that ends with its patterns, ';' between them as the classic
  // dialogs show them, shows them once, Qt's way.
  const qsizetype open = desc.lastIndexOf(QLatin1Char('('));
  if (open >= 0 && desc.endsWith(QLatin1Char(')'))) {
    // The length leaves out both parentheses: "Films (*.fli)" has 13 characters with '(' at 6, so
    // 5 are taken from 7, "*.fli".
    QString named = desc.mid(open + 1, desc.size() - open - 2).replace(';', ' ').simplified();
    if (named == pats) return desc.left(open) + QLatin1Char('(') + pats + QLatin1Char(')');
  }
  // "Films" with "*.fli;*.flc" becomes "Films (*.fli *.flc)". Other text in parentheses stays, and
  // the patterns follow in a pair of their own.
  return desc + QStringLiteral(" (") + pats + QLatin1Char(')');
}

QFileDialog *MakeFileDialog(int request, const FileDialogRequest &req, QWidget *owner,
                            const EventSink &sink) {
  auto *dlg = new QFileDialog(owner);
  // Qt's own dialog is needed for the file system model looked up below; a native one has none to
  // find.
  dlg->setOption(QFileDialog::DontUseNativeDialog);
  dlg->setWindowModality(Qt::WindowModal);
  dlg->setAcceptMode(QFileDialog::AcceptOpen);
  dlg->setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
  if (!req.title.empty()) dlg->setWindowTitle(QString::fromLocal8Bit(req.title.c_str()));
  dlg->setDirectory(req.initialDir.empty() ? QDir::currentPath()
                                           : QString::fromLocal8Bit(req.initialDir.c_str()));
  QStringList filters;
  for (const auto &f : req.filters) filters << NameFilter(f.first, f.second);
  if (!filters.isEmpty()) {
    dlg->setNameFilters(filters);
    // filterIndex counts from 1; with 0 or a number past the end, Qt's own choice stands.
    if (req.filterIndex >= 1 && req.filterIndex <= unsigned(filters.size()))
      dlg->selectNameFilter(filters[int(req.filterIndex) - 1]);
  }
  // Names match without regard to case; the others are left out, not greyed.
  dlg->setFilter(dlg->filter() & ~QDir::CaseSensitive);
  if (auto *model = dlg->findChild<QFileSystemModel *>()) model->setNameFilterDisables(false);
  if (!req.initialFile.empty()) dlg->selectFile(QString::fromLocal8Bit(req.initialFile.c_str()));

  unsigned maxPath = req.maxPath;
  QObject::connect(dlg, &QFileDialog::fileSelected, dlg, [=](const QString &file) {
    QByteArray path = QFile::encodeName(file);
    // The limit is in encoded bytes and includes the closing zero: a maxPath of 128 takes up to
    // 127 bytes. 0 means no limit.
    if (maxPath != 0 && unsigned(path.size()) + 1 > maxPath) {
      // The caller could not hold it: say so and ask again.
      auto *warn = new QMessageBox(QMessageBox::Warning, dlg->windowTitle(),
                                   QStringLiteral("The path is too long (at most %1 characters).")
                                       .arg(maxPath - 1),
                                   QMessageBox::Ok, owner);
      warn->setAttribute(Qt::WA_DeleteOnClose);
      // No event is sent on this path, so the request stays unanswered until the reopened dialog
      // yields a path that fits or is cancelled.
      QObject::connect(warn, &QMessageBox::finished, dlg, [dlg] { dlg->open(); });
      warn->open();
      return;
    }
    Event ev = MakeEvent(Event::kFileChosen);
    ev.request = request;
    ev.path = path.toStdString();
    // Counts from 1 like req.filterIndex; when the selected filter is not in the list, indexOf
    // gives -1 and the id is 0.
    ev.id = UINT(dlg->nameFilters().indexOf(dlg->selectedNameFilter()) + 1);
    sink(ev);
  });
  QObject::connect(dlg, &QFileDialog::rejected, dlg, [request, sink] {
    Event ev = MakeEvent(Event::kFileCancelled);
    ev.request = request;
    sink(ev);
  });
  return dlg;
}

}  // namespace host::qt
