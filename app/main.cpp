// The kavrel program: the platform layer runs WinMain with the arguments as
// the command line.
#include "app/kavrel.h"
#include "host/program.h"

int main(int argc, char **argv) {
  std::unique_ptr<host::Backend> backend = host::MakeDefaultBackend(argc, argv);
  return host::RunProgram(argc, argv, &resources, WinMain, std::move(backend));
}
