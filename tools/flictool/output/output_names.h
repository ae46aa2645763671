// SPDX-License-Identifier: MIT
// The temporary names of outputs being written, beside the file each will
// replace. Every name that exists is on record until it is renamed or
// removed, and is removed when the process ends by exit() or by SIGINT,
// SIGTERM or SIGHUP, so a run leaves none behind. A name is the output's name
// (cut short to fit NAME_MAX) with ".part-" and six random characters.
#pragma once
#include <string>

// Creates a new empty file under a fresh name in the folder dir, beside
// leaf; returns its descriptor and sets *slot, or -1 with errno set.
int CreateNamed(int dir, const std::string &leaf, int *slot);
// Links the unnamed file fd into the folder dir under a fresh name beside
// leaf and sets *slot; false with errno set on failure.
bool LinkNamed(int fd, int dir, const std::string &leaf, int *slot);
// Renames the name on record in *slot over leaf (in the same folder) and
// clears the record; false with errno set, the name still on record.
bool RenameHeld(int *slot, const std::string &leaf);
// Removes the name on record in *slot, if any, and clears the record.
void RemoveHeld(int *slot);
