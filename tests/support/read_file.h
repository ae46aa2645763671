// SPDX-License-Identifier: MIT
// The whole of a file, read for a test: as text (a std::string), or as
// bytes in another container, ReadFile<std::vector<uint8_t>>(path). A file
// that cannot be read reads as empty.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

template <typename Bytes = std::string>
Bytes ReadFile(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
