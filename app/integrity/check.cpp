// SPDX-License-Identifier: MIT
// Start-up integrity check: the program file's code must carry the checksum
// that the stamp tool wrote into it after linking. A file
// that cannot be read (execute-only, run by someone who may not read it) is
// checked on what runs: the executable segments of the image in memory.
#include <link.h>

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

static int16_t CheckFile(const CRCTABLE table, const std::vector<uint8_t> &file) {
  uint8_t marker[STAMP_MARKER_SIZE];
  for (int i = 0; i < STAMP_MARKER_SIZE; i++) marker[i] = kavrelStamp[i];
  long at = FindStampField(file.data(), file.size(), marker);
  uint8_t expected[STAMP_FIELD_SIZE];
  if (at < 0 || !FileStampField(table, file.data(), file.size(), (uint64_t)at, expected)) return 0;
  return std::memcmp(file.data() + at, expected, STAMP_FIELD_SIZE) == 0;
}

// The loaded segments of the image that holds kavrelStamp, where they are
// mapped, its ELF header (mapped with the segment that starts the file) and
// the file offset of its field.
struct RunningImage {
  std::vector<LoadedSegment> segments;
  const uint8_t *header = nullptr;
  uint64_t field = 0;
  bool found = false;
};

static int FindRunningImage(struct dl_phdr_info *info, size_t, void *data) {
  RunningImage *image = static_cast<RunningImage *>(data);
  uintptr_t stamp = (uintptr_t)&kavrelStamp[STAMP_MARKER_SIZE];
  image->segments.clear();
  image->header = nullptr;
  for (int i = 0; i < info->dlpi_phnum; i++) {
    const ElfW(Phdr) &ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    uintptr_t start = info->dlpi_addr + ph.p_vaddr;
    image->segments.push_back({ph.p_offset, ph.p_filesz, ph.p_flags, (const uint8_t *)start});
    if (ph.p_offset == 0 && ph.p_filesz >= sizeof(Elf64_Ehdr)) image->header = (const uint8_t *)start;
    if (stamp >= start && stamp - start + STAMP_FIELD_SIZE <= ph.p_filesz) {
      image->field = ph.p_offset + (stamp - start);
      image->found = true;
    }
  }
  return image->found;  // non-zero ends the walk
}

// The sum of the executable segments as mapped against the field.
static int16_t CheckImage(const CRCTABLE table) {
  RunningImage image;
  if (!dl_iterate_phdr(FindRunningImage, &image)) return 0;
  uint8_t header[sizeof(Elf64_Ehdr)];
  if (image.header) CountedElfHeader(image.header, header);
  uint8_t stored[STAMP_FIELD_SIZE], expected[STAMP_FIELD_SIZE];
  for (int i = 0; i < STAMP_FIELD_SIZE; i++) stored[i] = kavrelStamp[STAMP_MARKER_SIZE + i];
  uint32_t code;
  if (!SegmentsCrc(table, image.segments, image.header ? header : nullptr, image.field, &code)) return 0;
  MakeStampField(code, expected);
  return std::memcmp(stored, expected, STAMP_FIELD_SIZE) == 0;
}

int16_t CheckProgramFile(HINSTANCE hInstance) {
  static CRCTABLE table;
  MakeCrcTable(table);
  char path[1024];
  std::vector<uint8_t> file;
  if (GetModuleFileName(hInstance, path, sizeof path) > 0 && ReadWholeFile(path, &file))
    return CheckFile(table, file);
  return CheckImage(table);
}

void ReportChangedProgramFile(HINSTANCE hInstance) {
  char path[1024];
  if (GetModuleFileName(hInstance, path, sizeof path) <= 0) path[0] = '\0';
  path[sizeof path - 1] = '\0';
  std::fprintf(stderr, "kavrel: the program file %s has changed since it was built; reinstall it\n", path);
}
