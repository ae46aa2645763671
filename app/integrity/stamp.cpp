// SPDX-License-Identifier: MIT
// Build tool: writes the checksum record into a linked program file.
//   kavrel_stamp FILE
// Fails when the file holds the marker not exactly once.
#include <cstdio>
#include <vector>

#include "app/integrity/segments.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  FILE *f = std::fopen(argv[1], "r+b");
  if (f == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<uint8_t> file;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) file.insert(file.end(), chunk, chunk + n);

  static const uint8_t marker[STAMP_MARKER_SIZE] = {STAMP_MARKER};
  long at = FindStampField(file.data(), file.size(), marker);
  if (at < 0) {
    std::fprintf(stderr, "%s: no single checksum record\n", argv[1]);
    std::fclose(f);
    return 1;
  }
  static CRCTABLE table;
  MakeCrcTable(table);
  uint8_t field[STAMP_FIELD_SIZE];
  if (!FileStampField(table, file.data(), file.size(), (uint64_t)at, field)) {
    std::fprintf(stderr, "%s: not an ELF64 program file\n", argv[1]);
    std::fclose(f);
    return 1;
  }
  bool ok = std::fseek(f, at, SEEK_SET) == 0 && std::fwrite(field, 1, sizeof field, f) == sizeof field;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) std::fprintf(stderr, "%s: cannot write the checksum\n", argv[1]);
  return ok ? 0 : 1;
}
