// SPDX-License-Identifier: MIT
// The layer's settings as Qt's settings of the user (their INI form),
// $XDG_CONFIG_HOME/kavrel/kavrel.conf (~/.config when unset). Each call
// opens them afresh and writes at once, so the backend keeps nothing and a
// run that ends abruptly keeps what was chosen.
#include <sys/stat.h>

#include <cstdio>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include "qt_backend.h"

namespace host::qt {

namespace {

// Real settings files are a few hundred bytes; Qt reads the whole file on
// every call.
constexpr off_t kMaxSettingsBytes = 1 << 20;

QString Key(const std::string &key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

// Whether the settings file may be read and written: it does not exist yet,
// or is a regular file of at most kMaxSettingsBytes. Anything else there (a
// FIFO, which opening would wait on; a device; a folder; a huge file) is
// left alone: settings read as unset and are not saved while it is there,
// which is said in one line when it comes to be ignored (or for another reason).
bool FileUsable() {
  static const char *ignoring = nullptr;  // why, while it is ignored
  QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (folder.isEmpty()) folder = QDir::homePath() + "/.config";
  const QByteArray path = QFile::encodeName(folder + "/kavrel/kavrel.conf");
  struct stat st;
  const bool there = ::stat(path.constData(), &st) == 0;
  const char *why = !there                          ? nullptr
                    : !S_ISREG(st.st_mode)          ? "is not a regular file"
                    : st.st_size > kMaxSettingsBytes ? "is over 1 MiB"
                                                     : nullptr;
  if (why && why != ignoring)
    std::fprintf(stderr, "kavrel: the settings file %s %s; ignored: the defaults hold, nothing is saved\n",
                 path.constData(), why);
  ignoring = why;
  return why == nullptr;
}

}  // namespace

bool QtBackend::ReadSetting(const std::string &key, std::string *value) {
  if (!FileUsable()) return false;
  QSettings s("kavrel", "kavrel");
  QVariant v = s.value(Key(key));
  if (!v.isValid()) return false;
  *value = v.toString().toStdString();
  return true;
}

void QtBackend::WriteSetting(const std::string &key, const std::string &value) {
  if (!FileUsable()) return;
  QSettings s("kavrel", "kavrel");
  s.setValue(Key(key), QString::fromUtf8(value.data(), qsizetype(value.size())));
  s.sync();
}

void QtBackend::RemoveSetting(const std::string &key) {
  if (!FileUsable()) return;
  QSettings s("kavrel", "kavrel");
  s.remove(Key(key));
  s.sync();
}

}  // namespace host::qt
