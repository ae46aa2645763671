// SPDX-License-Identifier: MIT
// The sound of a file in the folder that unpack writes and pack reads:
// sound.wav with the samples of every sound chunk in file order, and
// flic.json's "sound" entry with the rate and, for each chunk, the frame it
// stands before and its samples.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

inline constexpr const char *kSoundName = "sound.wav";

// unpack: for a file that carries sound, writes sound.wav into the open
// folder `folder` (DIR, for messages) and sets j["sound"]; *frames gets the
// frames at frame positions in the whole file. Nothing is done for a file
// without sound (*frames is then 0). False after a line on stderr.
bool UnpackSound(const char *name, int folder, const std::string &dir, nlohmann::ordered_json &j,
                 uint32_t *frames);

// pack: puts the sound chunks that DIR's flic.json names back before their
// frames in `file`, as encoded from the folder, and sets the header's size,
// oframe1 and oframe2 to the new layout. A folder without a "sound" entry
// leaves the file as it is. False after a line on stderr.
bool PackSound(const std::string &dir, std::vector<uint8_t> &file);
