// Animated GIFs for pack (giflib): every frame composed as a viewer shows it,
// its colours kept exactly, the delays as the speed.
#pragma once
#include <string>

#include "encode.h"
#include "folder.h"

// Reads PATH into `src`. On bad input prints one line and returns false.
bool ReadGif(const std::string &path, const PackOptions &opt, FlicSource &src);
