// SPDX-License-Identifier: MIT
// Animated GIFs for pack (giflib): every frame composed as a viewer shows it,
// its colours kept exactly, the delays as the speed.
#pragma once
#include <memory>
#include <string>

#include "flic/write/encode.h"
#include "folder.h"

// Reads PATH's size and delays into `src`; the frames come from the source
// returned, composed one at a time. On bad input prints one line and
// returns null.
std::unique_ptr<FrameSource> ReadGif(const std::string &path, const PackOptions &opt, FlicSource &src);
