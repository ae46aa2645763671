// RunProgram: start a WinMain on the layer with a backend.
#include "program.h"

#include <string>

#include "user.h"
#include "user/state.h"

namespace host {

int RunProgram(int argc, char **argv, const RESMODULE *resources, WINMAINPROC winMain,
               std::unique_ptr<Backend> backend) {
  ResetLayer(std::move(backend), resources);
  std::string cmdLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) cmdLine += ' ';
    cmdLine += argv[i] ? argv[i] : "";
  }
  int code = winMain(kInstance, 0, cmdLine.data(), SW_SHOWNORMAL);
  CurrentBackend()->RunEnded(code);
  detail::ReportCounts();
  ResetLayer(nullptr, nullptr);
  return code;
}

}  // namespace host
