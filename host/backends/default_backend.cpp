// SPDX-License-Identifier: MIT
// The default backend without Qt: headless. The Qt build provides its own
// MakeDefaultBackend in host/qt instead of this file.
#include <string>

#include "host/backends/headless/headless.h"
#include "host/program.h"

namespace host {

// Message boxes are reported under the program file's name, as "kavrel".
std::unique_ptr<Backend> MakeDefaultBackend(int &argc, char **argv) {
  std::string name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  name = name.substr(name.find_last_of('/') + 1);
  return headless::MakeBackend(name.empty() ? "kavrel" : name);
}

}  // namespace host
