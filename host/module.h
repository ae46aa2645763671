// The running program's module: where its file lies.
#pragma once
#include <string>

namespace host {
// Sets the path that GetModuleFileName reports (the program file's full path).
void SetModuleFileName(const std::string &path);
}  // namespace host
