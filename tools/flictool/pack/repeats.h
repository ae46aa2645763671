// SPDX-License-Identifier: MIT
// Frames an unpacked folder holds no PNG for: frame_list entries with
// "same_as": K show frame K's picture and colours again. unpack writes such an
// entry for a frame that changes nothing, so that a file of many such frames
// costs one PNG; pack reads the earlier PNG in its place.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// For each frame 1 to N of frame_list, the frame whose PNG shows it: itself,
// or, for "same_as": K, the frame K names or the one K repeats in turn.
// Empty when flic.json has no frame_list. K must be a whole number naming an
// earlier frame; else false after one line naming `file` and the field.
bool ReadRepeats(const nlohmann::json &j, const std::string &file, std::vector<uint32_t> &source);

// The frame whose PNG shows frame n (1 on).
inline uint32_t RepeatSource(const std::vector<uint32_t> &source, uint32_t n) {
  return n <= source.size() ? source[n - 1] : n;
}

// Adds the repeated frames to the frame numbers found as PNGs in `dir`;
// false after one line when a repeated frame has a PNG too, which would
// leave it unclear which one is meant.
bool AddRepeats(const std::vector<uint32_t> &source, const std::string &dir, std::set<uint32_t> &numbers);
