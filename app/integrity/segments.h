// SPDX-License-Identifier: MIT
// The parts of the program file that run: the file bytes of its executable
// segments (ELF program headers of type PT_LOAD with PF_X), the program's
// code. The checksum covers those alone, so that what packaging rewrites
// outside the code keeps a program file valid: strip and objcopy's debug
// split remove symbols, debug information and notes; debugedit rewrites the
// build-id note and debug paths; patchelf rewrites the dynamic section and
// its string table, and may move the program headers and add a segment.
// A changed instruction still fails it. Of the ELF header, counted where
// code shares a segment with it, the fields that locate the section headers
// are left out: strip rewrites them. The stamp field itself counts as zeros.
//
// The running image holds the code exactly as the file does (code is mapped,
// never relocated: the program has no text relocations), so a program file
// that cannot be read is checked on the code in memory against the same sum.
#pragma once
#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "app/integrity/integrity.h"

// One loaded segment: its place in the file and where its bytes can be read
// now (in the file's bytes, or in the running image).
struct LoadedSegment {
  uint64_t offset;  // in the file
  uint64_t size;    // its file bytes
  uint32_t flags;   // PF_X, PF_W, PF_R
  const uint8_t *bytes;
};

// The ELF header as it counts: without where the section headers are.
inline void CountedElfHeader(const void *header, uint8_t counted[sizeof(Elf64_Ehdr)]) {
  Elf64_Ehdr eh;
  std::memcpy(&eh, header, sizeof eh);
  eh.e_shoff = 0;
  eh.e_shentsize = eh.e_shnum = eh.e_shstrndx = 0;
  std::memcpy(counted, &eh, sizeof eh);
}

// CRC-32 over the executable segments, in program-header order, into *crc: the bytes from file offset 0 on as
// `header` (the counted ELF header, or null when none of them is read) and
// the stamp field at file offset `field` as zeros. False when no segment is
// covered, or one overlaps the header without a header given.
inline bool SegmentsCrc(const CRCTABLE table, const std::vector<LoadedSegment> &segments,
                        const uint8_t *header, uint64_t field, uint32_t *crc) {
  static const uint8_t zeros[STAMP_FIELD_SIZE] = {};
  const uint64_t headerEnd = sizeof(Elf64_Ehdr), fieldEnd = field + STAMP_FIELD_SIZE;
  uint32_t c = 0xFFFFFFFFu;
  bool any = false;
  for (const LoadedSegment &s : segments) {
    if ((s.flags & PF_X) == 0) continue;
    any = true;
    for (uint64_t at = s.offset, end = s.offset + s.size; at < end;) {
      const uint8_t *p = s.bytes + (at - s.offset);
      uint64_t stop = end;
      if (at < headerEnd) {
        if (header == nullptr) return false;
        p = header + at;
        if (stop > headerEnd) stop = headerEnd;
      } else if (at >= field && at < fieldEnd) {
        p = zeros + (at - field);
        if (stop > fieldEnd) stop = fieldEnd;
      } else if (field > at && field < stop) {
        stop = field;
      }
      c = Crc32Update(table, c, p, size_t(stop - at));
      at = stop;
    }
  }
  *crc = ~c;
  return any;
}

// The loaded segments of the ELF64 file in bytes, and its counted header.
// False when the bytes are no ELF64 file or a header or segment lies
// outside them.
inline bool FileSegments(const uint8_t *file, size_t size, std::vector<LoadedSegment> *segments,
                         uint8_t header[sizeof(Elf64_Ehdr)]) {
  Elf64_Ehdr eh;
  if (size < sizeof eh) return false;
  std::memcpy(&eh, file, sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phoff > size ||
      (size - eh.e_phoff) / sizeof(Elf64_Phdr) < eh.e_phnum)
    return false;
  CountedElfHeader(file, header);
  segments->clear();
  for (int i = 0; i < eh.e_phnum; i++) {
    Elf64_Phdr ph;
    std::memcpy(&ph, file + eh.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type != PT_LOAD) continue;
    if (ph.p_offset > size || ph.p_filesz > size - ph.p_offset) return false;
    segments->push_back({ph.p_offset, ph.p_filesz, ph.p_flags, file + ph.p_offset});
  }
  return true;
}

// The stamp field that the ELF64 file in bytes should hold at offset
// `field`. False as for FileSegments, or with no executable segment.
inline bool FileStampField(const CRCTABLE table, const uint8_t *file, size_t size, uint64_t field,
                           uint8_t out[STAMP_FIELD_SIZE]) {
  std::vector<LoadedSegment> segments;
  uint8_t header[sizeof(Elf64_Ehdr)];
  uint32_t code;
  if (!FileSegments(file, size, &segments, header) || !SegmentsCrc(table, segments, header, field, &code))
    return false;
  MakeStampField(code, out);
  return true;
}
