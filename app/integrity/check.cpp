// Start-up integrity check: the program file's loaded segments must carry
// the checksum that the stamp tool wrote into them after linking.
#include <cstdio>
#include <vector>

#include "app/integrity/segments.h"
#include "app/kavrel.h"

// The record in the program file. Volatile, so that reading it goes to the
// bytes in the file's image and no copy of the marker appears anywhere else.
extern const volatile uint8_t kavrelStamp[STAMP_MARKER_SIZE + STAMP_FIELD_SIZE];
__attribute__((used)) const volatile uint8_t
    kavrelStamp[STAMP_MARKER_SIZE + STAMP_FIELD_SIZE] = {STAMP_MARKER};

static bool ReadWholeFile(const char *path, std::vector<uint8_t> *bytes) {
  FILE *f = std::fopen(path, "rb");
  if (f == NULL) return false;
  long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  bool ok = size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    bytes->resize((size_t)size);
    ok = std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
  }
  std::fclose(f);
  return ok;
}

int16_t CheckProgramFile(HINSTANCE hInstance) {
  char path[1024];
  if (GetModuleFileName(hInstance, path, sizeof path) <= 0) return 0;
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, &file)) return 0;

  uint8_t marker[STAMP_MARKER_SIZE];
  for (int i = 0; i < STAMP_MARKER_SIZE; i++) marker[i] = kavrelStamp[i];
  long at = FindStampField(file.data(), file.size(), marker);
  if (at < 0) return 0;

  uint8_t stored[STAMP_FIELD_SIZE], expected[STAMP_FIELD_SIZE];
  std::memcpy(stored, file.data() + at, STAMP_FIELD_SIZE);
  std::memset(file.data() + at, 0, STAMP_FIELD_SIZE);
  static CRCTABLE table;
  MakeCrcTable(table);
  uint32_t crc;
  if (!SegmentsCrc(table, file.data(), file.size(), &crc)) return 0;
  MakeStampField(crc, expected);
  return std::memcmp(stored, expected, STAMP_FIELD_SIZE) == 0;
}

void ReportChangedProgramFile(HINSTANCE hInstance) {
  char path[1024];
  if (GetModuleFileName(hInstance, path, sizeof path) <= 0) path[0] = '\0';
  path[sizeof path - 1] = '\0';
  std::fprintf(stderr, "kavrel: the program file %s has changed since it was built; reinstall it\n", path);
}
