// An output file that appears whole or not at all: the data goes to a new
// file beside the destination, which is renamed over it once all is written.
// A device or pipe named as the output is written directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct OutputFile {
  std::string name;  // the destination as given, for messages
  std::string path;  // the file it names
  std::string temp;  // the file being written, empty when none is held
  int fd = -1;
};

// Creates the temporary file; prints one line and returns false on failure.
bool OutputOpen(OutputFile &o, const char *path);
// Writes the data, closes and renames; prints one line and returns false on
// failure, leaving no file behind.
bool OutputCommit(OutputFile &o, const uint8_t *data, size_t size);
// Removes the temporary file, if one is held.
void OutputDiscard(OutputFile &o);
