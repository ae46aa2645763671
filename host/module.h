// The running program's module: where its file lies.
#pragma once
#include <string>

namespace host {
// Sets the path that GetModuleFileName reports instead of the running
// program file (empty: the running program file again). For tests.
void SetModuleFileName(const std::string &path);
}  // namespace host
