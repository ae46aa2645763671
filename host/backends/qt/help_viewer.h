// SPDX-License-Identifier: MIT
// The help viewer: shows kavrel.hlp topic by topic, starting at its index.
// Not modal; one viewer serves every request.
#pragma once
#include <QWidget>
#include <string>
#include <vector>

#include "help_file.h"

class QKeyEvent;
class QPushButton;
class QTextBrowser;

namespace host::qt {

class HelpViewer : public QWidget {
 public:
  HelpViewer();
  // Opens path at the topic for command (HELP_INDEX and the rest: the
  // index). A file that cannot be read is reported in the viewer itself.
  void Open(const std::string &path, unsigned command);
  void ShowTopic(const std::string &id);
  void Back();

  // What is shown, for tests: the topic id, or empty with the error text.
  const std::string &CurrentTopic() const { return current_; }
  const std::string &Error() const { return error_; }
  QString Html() const;

 protected:
  // Esc and Ctrl+W close the viewer, as they would a dialog or a document.
  void keyPressEvent(QKeyEvent *event) override;

 private:
  QTextBrowser *browser_;
  QPushButton *contents_, *back_;
  help::File file_;
  std::string path_, current_, error_;
  std::vector<std::string> history_;
};

// A topic as HTML: links lead to "#id".
QString TopicHtml(const help::File &file, const help::Topic &topic);

}  // namespace host::qt
