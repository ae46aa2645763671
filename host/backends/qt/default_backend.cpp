// SPDX-License-Identifier: MIT
// host::MakeDefaultBackend for a build with Qt: the program shows a real window.
#include <cstdio>
#include <cstdlib>

#include "host/program.h"
#include "platform_failure.h"
#include "qt_backend.h"

namespace host {

std::unique_ptr<Backend> MakeDefaultBackend(int &argc, char **argv) {
  // Without a display Qt would abort; say what is missing instead.
  const char *platform = std::getenv("QT_QPA_PLATFORM");
  const char *x = std::getenv("DISPLAY"), *wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!platform || !*platform) && (!x || !*x) && (!wayland || !*wayland)) {
    std::fprintf(stderr, "%s: no display (set DISPLAY, or run it under xvfb-run)\n",
                 argc > 0 ? argv[0] : "kavrel");
    std::exit(1);
  }
  // A display that is set but not there ends here too, in one line.
  qt::BeginPlatformStart(argc > 0 ? argv[0] : "kavrel");
  auto backend = std::make_unique<qt::QtBackend>(argc, argv);
  qt::EndPlatformStart();
  return backend;
}

}  // namespace host
