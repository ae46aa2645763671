// SPDX-License-Identifier: MIT
#include "help_viewer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "host/api/shell.h"

namespace host::qt {
namespace {

// Renders help topics as HTML and shows them in a text browser with a way back. Open loads the
// file and goes to the index; the Contents button and clicked links go through ShowTopic as well,
// which puts the topic being left on history_. Back takes one off without adding any. Text from
// the file passes through Escaped on its way into the HTML, so that < and & show as written.
QString Escaped(const std::string &s) { return QString::fromUtf8(s.c_str()).toHtmlEscaped(); }

}  // namespace

QString TopicHtml(const help::File &file, const help::Topic &topic) {
  QString html = QStringLiteral("<h2>") + Escaped(topic.title) + QStringLiteral("</h2>");
  bool inList = false;
  for (const help::Block &b : topic.blocks) {
    // A list tag is written only where the kind changes: two items and a paragraph give one <ul>
    // with both items, closed before the <p>.
    if (b.item != inList) {
      html += b.item ? QStringLiteral("<ul>") : QStringLiteral("</ul>");
      inList = b.item;
    }
    QString body;
    for (const help::Span &s : b.spans) {
      if (s.link.empty()) {
        body += Escaped(s.text);
      } else {
        const help::Topic *to = file.Find(s.link);
        // The link's own text wins, then the title of its topic, then the bare id.
        std::string text = !s.text.empty() ? s.text : to ? to->title : s.link;
        body += QStringLiteral("<a href=\"#") + Escaped(s.link) + QStringLiteral("\">") +
                Escaped(text) + QStringLiteral("</a>");
      }
    }
    html += (b.item ? QStringLiteral("<li>") : QStringLiteral("<p>")) + body +
            (b.item ? QStringLiteral("</li>") : QStringLiteral("</p>"));
  }
  // A topic that ends in an item still has its list open.
  if (inList) html += QStringLiteral("</ul>");
  return html;
}

HelpViewer::HelpViewer() : QWidget(nullptr) {
  setWindowTitle(QStringLiteral("Kavrel Help"));
  auto *layout = new QVBoxLayout(this);
  auto *buttons = new QHBoxLayout;
  contents_ = new QPushButton(QStringLiteral("&Contents"), this);
  back_ = new QPushButton(QStringLiteral("&Back"), this);
  buttons->addWidget(contents_);
  buttons->addWidget(back_);
  buttons->addStretch();
  layout->addLayout(buttons);
  browser_ = new QTextBrowser(this);
  // The browser must not follow "#id" itself; the click arrives as anchorClicked and the topic is
  // set by ShowTopic.
  browser_->setOpenLinks(false);
  layout->addWidget(browser_);
  resize(520, 420);
  connect(contents_, &QPushButton::clicked, this, [this] { ShowTopic(help::kIndexTopic); });
  connect(back_, &QPushButton::clicked, this, [this] { Back(); });
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
    ShowTopic(url.fragment().toStdString());
  });
}

void HelpViewer::Open(const std::string &path, unsigned command) {
  path_ = path;
  history_.clear();
  // With current_ empty, the ShowTopic below records nothing, so Back cannot lead into the file
  // shown before.
  current_.clear();
  error_.clear();
  if (command == HELP_QUIT) {
    hide();
    return;
  }
  if (!help::Load(path, &file_, &error_)) {
    // A failed parse can leave some topics behind; they are dropped so that ShowTopic finds none.
    file_ = help::File();
    browser_->setHtml(QStringLiteral("<h2>Kavrel Help</h2><p>") +
                      QString::fromLocal8Bit(error_.c_str()).toHtmlEscaped() +
                      QStringLiteral("</p>"));
  } else {
    ShowTopic(help::kIndexTopic);
  }
  contents_->setEnabled(error_.empty());
  back_->setEnabled(false);
  show();
  raise();
  activateWindow();
}

void HelpViewer::ShowTopic(const std::string &id) {
  const help::Topic *t = file_.Find(id);
  if (!t) return;
  // Showing the same topic again adds no step: index, a, a leaves only index in history_.
  if (!current_.empty() && current_ != id) history_.push_back(current_);
  current_ = id;
  browser_->setHtml(TopicHtml(file_, *t));
  back_->setEnabled(!history_.empty());
}

void HelpViewer::Back() {
  if (history_.empty()) return;
  current_ = history_.back();
  history_.pop_back();
  if (const help::Topic *t = file_.Find(current_)) browser_->setHtml(TopicHtml(file_, *t));
  back_->setEnabled(!history_.empty());
}

QString HelpViewer::Html() const { return browser_->toHtml(); }

void HelpViewer::keyPressEvent(QKeyEvent *event) {
  // The Esc test wants no modifiers at all; the keypad flag is masked out so that it does not
  // count as one.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  if ((event->key() == Qt::Key_Escape && mods == Qt::NoModifier) ||
      (event->key() == Qt::Key_W && mods == Qt::ControlModifier)) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace host::qt
