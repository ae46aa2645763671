// SPDX-License-Identifier: MIT
// kavrel-demo DIR: writes DIR/demo.flc and DIR/demo.fli.
#include <cstdio>
#include <string>

#include "demo.h"

// Builds both demo animations in memory, then writes each under the directory given, ending with
// status 1 at the first that is empty or cannot be written.
static bool Write(const std::string &path, const Bytes &data) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // Closing comes first, so a short write still releases the file and a failed final flush counts
  // as failure.
  return std::fclose(f) == 0 && ok;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kavrel-demo DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  for (auto [name, anim] : {std::pair{"/demo.flc", demo::MakeFlc()}, {"/demo.fli", demo::MakeFli()}}) {
    if (anim.file.empty()) {
      std::fprintf(stderr, "kavrel-demo: the writer refused a frame of %s\n", name + 1);
      return 1;
    }
    if (!Write(dir + name, anim.file)) {
      std::fprintf(stderr, "kavrel-demo: cannot write %s%s\n", dir.c_str(), name);
      return 1;
    }
  }
  return 0;
}
