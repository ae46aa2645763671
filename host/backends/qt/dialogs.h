// SPDX-License-Identifier: MIT
// The modal UIs of the layer as Qt widgets: dialogs built from DLGRES
// templates, message boxes and the file-open dialog. Each is shown without
// blocking (window-modal over its owner); its answer goes to the sink as an
// Event with the request id.
#pragma once
#include <QDialog>
#include <QFont>
#include <QPoint>

#include "host/backends/backend.h"
#include "top_window.h"

class QFileDialog;
class QMessageBox;

namespace host::qt {

// Dialog base units of a font: average character width and line height.
struct DialogUnits {
  int baseX, baseY;
  explicit DialogUnits(const QFont &font);
  int X(int du) const { return (du * baseX + 2) / 4; }
  int Y(int du) const { return (du * baseY + 4) / 8; }
};

class TemplateDialog : public QDialog {
 public:
  // ownerClient: the owner's client view (the template's position is
  // relative to it), or nullptr.
  TemplateDialog(int request, const DialogRequest &req, QWidget *ownerClient,
                 const EventSink &sink);
  // Where the template puts the dialog: the owner's client origin plus the
  // template position, in global coordinates.
  QPoint TemplatePosition() const { return position_; }

 public:
  void reject() override;  // Esc

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  // A push button for item; the default one takes the focus.
  QWidget *AddButton(const DLGITEMRES &item, const QString &text, bool haveDefault);
  // A static: an icon at the icon's own size, or a text at least as large
  // as it is in this font. May change geom.
  QWidget *AddStatic(const DLGITEMRES &item, const ICONRES *icon, const QString &text, QRect *geom);

  int request_;
  HWND dialog_;
  EventSink sink_;
  QPoint position_;
};

QMessageBox *MakeMessageBox(int request, const MessageBoxRequest &req, QWidget *owner,
                            const EventSink &sink);
QFileDialog *MakeFileDialog(int request, const FileDialogRequest &req, QWidget *owner,
                            const EventSink &sink);

// The Qt name filter for one (description, "p1;p2") pair.
QString NameFilter(const std::string &description, const std::string &patterns);

}  // namespace host::qt
