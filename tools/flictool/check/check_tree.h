// SPDX-License-Identifier: MIT
// What flictool check reports on: the arguments in their order, each
// directory among them searched for animation files.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "check.h"

// One result to give: a file to check, or a report made already (a
// directory that could not be read).
struct CheckTarget {
  std::string path;
  std::optional<CheckReport> report;
};

// Each path that is a directory becomes the .fli and .flc files under it (in
// any case, in sorted order, symbolic links to directories not followed),
// together with each directory under it that could not be read, reported
// as unreadable; any other path is taken as given. Directory arguments
// under which nothing was found are added to `empty`.
std::vector<CheckTarget> CheckTargets(const std::vector<std::string> &paths, std::vector<std::string> &empty);
