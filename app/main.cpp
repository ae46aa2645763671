// The kavrel program: --help and --version, or else the platform layer runs
// WinMain with the arguments as the command line.
#include "app/kavrel.h"
#include "host/program.h"

int main(int argc, char **argv) {
  int16_t answered = AnswerInfoRequest(argc, argv, stdout);
  if (answered >= 0) return answered;
  std::unique_ptr<host::Backend> backend = host::MakeDefaultBackend(argc, argv);
  return host::RunProgram(argc, argv, &resources, WinMain, std::move(backend));
}
