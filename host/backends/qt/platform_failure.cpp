// SPDX-License-Identifier: MIT
#include "platform_failure.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace host::qt {

namespace {

// Collects Qt's messages in gHeld while the platform starts, then either replays them or ends the
// program on a fatal one. BeginPlatformStart must come first, as EndPlatformStart restores the
// handler it saved.
std::string gProgram;
QtMessageHandler gPrevious = nullptr;
std::vector<std::pair<QtMsgType, QString>> gHeld;

void Held(QtMsgType type, const QMessageLogContext &, const QString &message) {
  if (type != QtFatalMsg) {
    gHeld.emplace_back(type, message);
    return;
  }
  // With nothing held, the fatal message itself is the reason.
  const QString reason = gHeld.empty() ? message : gHeld.front().second;
  std::fprintf(stderr, "%s: cannot open the display: %s\n", gProgram.c_str(),
               reason.simplified().toLocal8Bit().constData());
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

void BeginPlatformStart(const char *program) {
  gProgram = program;
  gHeld.clear();
  gPrevious = qInstallMessageHandler(Held);
}

void EndPlatformStart() {
  // The old handler goes back first, so that a message raised during the replay cannot grow gHeld
  // under the loop.
  qInstallMessageHandler(gPrevious);
  QMessageLogContext context;
  for (const auto &[type, message] : gHeld) {
    if (gPrevious) gPrevious(type, context, message);
    else qt_message_output(type, context, message);
  }
  gHeld.clear();
}

}  // namespace host::qt
