// SPDX-License-Identifier: MIT
// PNG frames for pack (libpng): indexed pictures as indices and their colour
// table, any other kind as RGB triples (alpha dropped, 16-bit cut to 8).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PngPicture {
  uint32_t width = 0, height = 0;
  bool indexed = false;
  std::vector<uint8_t> pixels;       // indices, or RGB triples when not indexed
  std::array<uint8_t, 768> rgb{};    // the colour table, black past its end
};

// The largest sides read: what the decoder's 16-bit columns and lines hold
// (its surface rows, rounded up to 8 pixels, must stay below 32768).
inline constexpr uint32_t kMaxWidth = 32760;
inline constexpr uint32_t kMaxHeight = 32767;

// A check of the sides in a picture's header: an empty string, or what is
// wrong with them.
using PngSidesCheck = std::function<std::string(uint32_t width, uint32_t height)>;

// An empty string, or what is wrong ("not a PNG picture: ...", a side too
// large, what `check` says). The sides are checked before any row is read.
std::string ReadPng(const std::string &path, PngPicture &out, const PngSidesCheck &check = {});

// Opens a file pack reads, without waiting: a FIFO nobody writes, a device or
// a folder is refused at once. The descriptor, or -1 with errno set (ENOENT
// when there is no such file) and `why` saying what is wrong.
int OpenInputFile(const std::string &path, std::string &why);
