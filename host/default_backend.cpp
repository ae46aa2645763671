// The default backend without Qt: headless. The Qt build provides its own
// MakeDefaultBackend in host/qt instead of this file.
#include "headless/headless.h"
#include "program.h"

namespace host {

std::unique_ptr<Backend> MakeDefaultBackend(int &, char **) { return headless::MakeBackend(); }

}  // namespace host
