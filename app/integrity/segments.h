// The parts of the program file that run: the file bytes of its loaded
// segments (ELF program headers of type PT_LOAD). The checksum covers those,
// so that removing sections that are never loaded (strip: symbols, debug
// information, the compiler's note) keeps a program file valid while any
// changed instruction or constant does not. Of the ELF header, which lies in
// the first segment, the fields that locate the section headers are left
// out: strip rewrites them.
#pragma once
#include <elf.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/integrity/integrity.h"

// CRC-32 over the loaded segments of an ELF64 file, in program-header order,
// into *crc. False when the bytes are no ELF64 file or a header or segment
// lies outside them.
inline bool SegmentsCrc(const CRCTABLE table, const uint8_t *file, size_t size, uint32_t *crc) {
  Elf64_Ehdr eh;
  if (size < sizeof eh) return false;
  std::memcpy(&eh, file, sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phoff > size ||
      (size - eh.e_phoff) / sizeof(Elf64_Phdr) < eh.e_phnum)
    return false;
  // The ELF header as it counts: without where the section headers are.
  eh.e_shoff = 0;
  eh.e_shentsize = eh.e_shnum = eh.e_shstrndx = 0;

  uint32_t c = 0xFFFFFFFFu;
  bool any = false;
  for (int i = 0; i < eh.e_phnum; i++) {
    Elf64_Phdr ph;
    std::memcpy(&ph, file + eh.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type != PT_LOAD) continue;
    if (ph.p_offset > size || ph.p_filesz > size - ph.p_offset) return false;
    const uint8_t *p = file + ph.p_offset;
    size_t n = ph.p_filesz;
    if (ph.p_offset < sizeof eh) {  // the segment holding the ELF header
      size_t head = sizeof eh - ph.p_offset < n ? sizeof eh - ph.p_offset : n;
      c = Crc32Update(table, c, (const uint8_t *)&eh + ph.p_offset, head);
      p += head;
      n -= head;
    }
    c = Crc32Update(table, c, p, n);
    any = true;
  }
  *crc = ~c;
  return any;
}
