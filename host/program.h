// SPDX-License-Identifier: MIT
// Running a program on the platform layer: the entry point that main() calls.
#pragma once
#include <memory>

#include "host/api/resource.h"
#include "host/backends/backend.h"
#include "host/base/types.h"

typedef int16_t (*WINMAINPROC)(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                               int16_t nCmdShow);

namespace host {

// The instance handle that RunProgram passes to WinMain.
constexpr HINSTANCE kInstance = 1;

// Resets the layer (windows, classes, timers, queue, GDI objects), installs
// backend and resources, joins argv[1..] by single blanks into the command
// line (argv[0] is not used: the module is the running program file) and calls
// winMain(kInstance, 0, cmdLine, SW_SHOWNORMAL). Returns its exit code. The
// backend is destroyed, and the layer reset, before RunProgram returns.
int RunProgram(int argc, char **argv, const RESMODULE *resources, WINMAINPROC winMain,
               std::unique_ptr<Backend> backend);

// The backend that the program's main() uses: headless, or Qt when the build
// has KAVREL_QT (library kavrel_host_default_backend). May take its own
// arguments out of argc/argv.
std::unique_ptr<Backend> MakeDefaultBackend(int &argc, char **argv);

// For tests of the layer itself, without a WinMain: reset all layer state
// and install backend (nullptr: none) and resources. Keeps the kernel's
// global memory.
void ResetLayer(std::unique_ptr<Backend> backend, const RESMODULE *resources);

// The tick that timers run on: KAVREL_TICK_MS, 55 ms when unset. ResetLayer
// reads the environment again.
unsigned TimerTickMs();
void SetTimerTickMs(unsigned ms);

}  // namespace host
