// SPDX-License-Identifier: MIT
// WAV files of unsigned 8-bit mono samples: the RIFF container with its
// 'fmt ' (PCM) and 'data' chunks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> WavBytes(uint32_t rate, const std::vector<uint8_t> &samples);

// The rate and samples of such a file; false with *why set for any other
// kind of file (not RIFF WAVE, not PCM, more than one channel, other than 8
// bits) or one cut short.
bool WavParse(const std::vector<uint8_t> &file, uint32_t *rate, std::vector<uint8_t> *samples, std::string *why);
