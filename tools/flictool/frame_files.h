// SPDX-License-Identifier: MIT
// The folder that `frames` fills with frame-0001.png and on.
#pragma once
#include <cstdio>

// Opens the folder, made with its missing parents, and removes the
// frame-N.png files an earlier run left there (any number of digits), so
// that what it holds afterwards is this run's frames only. Returns its
// descriptor, or -1 after one line on stderr, with *status the exit status
// (2 when one of those files is the input file itself).
int FrameFolderOpen(const char *dir, const char *input, int *status);

// Creates frame n's file in the folder for writing. Never writes through an
// existing name (a symlink or file planted there): that fails with EEXIST.
// Returns nullptr with errno set on failure.
std::FILE *FrameFileCreate(int folder, unsigned long n);
