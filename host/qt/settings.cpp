// The layer's settings as Qt's settings of the user (their INI form),
// $XDG_CONFIG_HOME/kavrel/kavrel.conf (~/.config when unset). Each call
// opens them afresh and writes at once, so the backend keeps nothing and a
// run that ends abruptly keeps what was chosen.
#include <QSettings>

#include "qt_backend.h"

namespace host::qt {

namespace {

QString Key(const std::string &key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

}  // namespace

bool QtBackend::ReadSetting(const std::string &key, std::string *value) {
  QSettings s("kavrel", "kavrel");
  QVariant v = s.value(Key(key));
  if (!v.isValid()) return false;
  *value = v.toString().toStdString();
  return true;
}

void QtBackend::WriteSetting(const std::string &key, const std::string &value) {
  QSettings s("kavrel", "kavrel");
  s.setValue(Key(key), QString::fromUtf8(value.data(), qsizetype(value.size())));
  s.sync();
}

void QtBackend::RemoveSetting(const std::string &key) {
  QSettings s("kavrel", "kavrel");
  s.remove(Key(key));
  s.sync();
}

}  // namespace host::qt
