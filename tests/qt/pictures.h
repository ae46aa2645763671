// SPDX-License-Identifier: MIT
// The pictures of an animation as the player shows them, for comparing with
// screenshots of the real window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace xtest {

// The pictures after each of the first frame_count + extra reads, in playing
// order, as RGB top-down rows of *width pixels; empty when the file cannot be
// played.
std::vector<std::vector<uint32_t>> PlayedPictures(const std::string &path, unsigned extra,
                                                  int *width, int *height);

}  // namespace xtest
