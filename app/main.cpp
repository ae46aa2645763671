// SPDX-License-Identifier: MIT
// The kavrel program: --help and --version, or else the integrity check and
// then the platform layer runs WinMain with the arguments as the command line.
#include "app/kavrel.h"
#include "host/program.h"

int main(int argc, char **argv) {
  int16_t answered = AnswerInfoRequest(argc, argv, stdout);
  if (answered >= 0) return answered;
  // A modified program file ends here, saying so, with a failure's exit code:
  // before the backend starts, a window opens or a file is read, so that as
  // little of its code as possible runs first.
  if (!CheckProgramFile(host::kInstance)) {
    ReportChangedProgramFile(host::kInstance);
    return 1;
  }
  std::unique_ptr<host::Backend> backend = host::MakeDefaultBackend(argc, argv);
  return host::RunProgram(argc, argv, &resources, WinMain, std::move(backend));
}
