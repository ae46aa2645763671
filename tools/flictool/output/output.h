// SPDX-License-Identifier: MIT
// An output file that appears whole or not at all. The data goes to a new
// file in the destination's folder (unnamed where the filesystem allows,
// else under a fresh unique name) that takes the destination's name only once
// all is written, so the old file stays intact until then. A descriptor of
// this process (`-`, /dev/stdout, /dev/fd/N), a device or a pipe named as the
// output is written where it is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct OutputFile {
  std::string name;  // the destination as given, for messages
  std::string leaf;  // the file to replace or create, in the folder dir
  int dir = -1;      // the folder of leaf, when a new file is being written
  int fd = -1;       // where the data goes
  int slot = -1;     // the named temporary file's entry, when one exists
  bool unnamed = false;  // fd is an unnamed file, linked in at the commit
  int status = 1;    // after a failed open: the exit status it calls for
};

// Prepares the output `path` for a command whose input is the file `input`
// (nullptr when there is none). Refuses (status 2) when the output is the
// input file itself, by any name. Prints one line and returns false on
// failure, with o.status the exit status; nothing is left behind.
bool OutputOpen(OutputFile &o, const char *path, const char *input);
// Writes the data and puts the file in place: a replaced file keeps its
// permission bits and, where allowed, its owner. Prints one line and returns
// false on failure, leaving no file behind and the old one as it was.
bool OutputCommit(OutputFile &o, const uint8_t *data, size_t size);
// Drops what was written, if anything is held.
void OutputDiscard(OutputFile &o);

// Whether new outputs may be written as unnamed files; tests turn it off to
// exercise the named temporary files.
extern bool gOutputUnnamed;
// The program named at the start of each message line.
extern const char *gOutputProgram;
