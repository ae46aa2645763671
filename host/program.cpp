// SPDX-License-Identifier: MIT
// RunProgram: start a WinMain on the layer with a backend.
#include "program.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/base/kernel.h"

#include "host/api/user.h"
#include "host/user/state.h"

namespace {

// Holds one run's arguments for GetArgCount and GetArg: RunProgram fills it before winMain starts
// and empties it afterwards, so a pointer from GetArg must not outlive the run.
std::vector<std::string> gArgs;  // argv[1..] of the run

}  // namespace

int16_t GetArgCount() { return static_cast<int16_t>(std::min<size_t>(gArgs.size(), INT16_MAX)); }

LPCSTR GetArg(int16_t i) {
  return i >= 0 && size_t(i) < gArgs.size() ? gArgs[size_t(i)].c_str() : NULL;
}

namespace host {

int RunProgram(int argc, char **argv, const RESMODULE *resources, WINMAINPROC winMain,
               std::unique_ptr<Backend> backend) {
  ResetLayer(std::move(backend), resources);
  std::string cmdLine;
  gArgs.clear();
  for (int i = 1; i < argc; ++i) {
    // Blanks inside an argument are not quoted: "a b" and "c" give "a b c", though GetArg still
    // returns them apart.
    if (i > 1) cmdLine += ' ';
    cmdLine += argv[i] ? argv[i] : "";
    gArgs.push_back(argv[i] ? argv[i] : "");
  }
  int code = winMain(kInstance, 0, cmdLine.data(), SW_SHOWNORMAL);
  gArgs.clear();
  // Needs the backend still installed, so it comes before the final ResetLayer.
  CurrentBackend()->RunEnded(code);
  detail::ReportCounts();
  ResetLayer(nullptr, nullptr);
  return code;
}

}  // namespace host
