// SPDX-License-Identifier: MIT
// File-dialog filters: patterns such as "*.FLI" or "*.fli;*.flc", matched
// against a file name without regard to case, as on the platform.
#pragma once
#include <string>

namespace host {

// True when name (no directory) matches one of the ';'-separated patterns;
// '*' matches any run of characters, '?' any one.
bool FilterMatches(const std::string &patterns, const std::string &name);

}  // namespace host
