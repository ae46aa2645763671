// SPDX-License-Identifier: MIT
// Where in a program file the code of a function lies, for tests that change
// one instruction of a program: the function's address from the symbol
// table (nm), mapped to a file offset through the loaded segments. Stripped
// copies keep the layout, so the offset found in the built program holds
// for them too.
#pragma once
#include <elf.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "read_file.h"

namespace program_code {

// A piece of the program file: offset, and size bytes from there.
struct Range {
  size_t offset = std::string::npos, size = 0;
  bool Holds(size_t at) const { return offset != std::string::npos && at >= offset && at - offset < size; }
};

// The program's executable segment with the first such program header.
inline Range CodeSegment(const std::string &bytes) {
  Elf64_Ehdr eh;
  if (bytes.size() < sizeof eh) return {};
  std::memcpy(&eh, bytes.data(), sizeof eh);
  for (int i = 0; i < eh.e_phnum; i++) {
    Elf64_Phdr ph;
    if (eh.e_phoff + (i + 1) * sizeof ph > bytes.size()) break;
    std::memcpy(&ph, bytes.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X)) return {size_t(ph.p_offset), size_t(ph.p_filesz)};
  }
  return {};
}

// The file offset of a code address, or npos.
inline size_t CodeOffset(const std::string &bytes, unsigned long long address) {
  Elf64_Ehdr eh;
  if (bytes.size() < sizeof eh) return std::string::npos;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  for (int i = 0; i < eh.e_phnum; i++) {
    Elf64_Phdr ph;
    if (eh.e_phoff + (i + 1) * sizeof ph > bytes.size()) break;
    std::memcpy(&ph, bytes.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X) && address >= ph.p_vaddr &&
        address < ph.p_vaddr + ph.p_filesz)
      return size_t(address - ph.p_vaddr + ph.p_offset);
  }
  return std::string::npos;
}

// The file ranges of the functions whose demangled names start with one of
// `names` (as "BuildHelpPath("), in the order nm lists them.
inline std::vector<Range> FunctionRanges(const std::string &program, const std::vector<std::string> &names) {
  std::vector<Range> ranges;
  std::string command = "nm -C -S -n --defined-only '" + program + "'";
  FILE *nm = popen(command.c_str(), "r");
  if (nm == nullptr) return ranges;
  std::string bytes = ReadFile(program);
  char line[4096];
  // A function nm gives no size (the C runtime's register_tm_clones, say)
  // reaches to the next symbol: nm -n lists them by address.
  bool sizeless = false;
  while (std::fgets(line, sizeof line, nm)) {
    // "ADDRESS [SIZE] KIND NAME"
    char address[32], second[32], third[32];
    int afterSecond = 0, afterThird = 0;
    if (std::sscanf(line, "%31s %31s %n", address, second, &afterSecond) < 2 || afterSecond == 0) continue;
    unsigned long long value = std::strtoull(address, nullptr, 16), size = 0;
    if (sizeless && CodeOffset(bytes, value) > ranges.back().offset) {
      ranges.back().size = CodeOffset(bytes, value) - ranges.back().offset;
      sizeless = false;
    }
    char kind = second[0];
    int name = afterSecond;
    if (second[1] != '\0') {
      if (std::sscanf(line + afterSecond, "%31s %n", third, &afterThird) < 1 || afterThird == 0 || third[1] != '\0')
        continue;
      size = std::strtoull(second, nullptr, 16);
      kind = third[0];
      name += afterThird;
    }
    if (kind != 'T' && kind != 't' && kind != 'W') continue;  // W: an inline function's code, kept once
    for (const std::string &n : names)
      if (std::strncmp(line + name, n.c_str(), n.size()) == 0) {
        ranges.push_back({CodeOffset(bytes, value), size_t(size ? size : 1)});
        sizeless = size == 0;
        break;
      }
  }
  pclose(nm);
  return ranges;
}

// The file offset of the first instruction of the function whose
// demangled name starts with `function` (as "BuildHelpPath("), or npos.
inline size_t FunctionOffset(const std::string &program, const std::string &function) {
  std::vector<Range> found = FunctionRanges(program, {function});
  return found.empty() ? std::string::npos : found.back().offset;
}

// The file range of the section called name, or none.
inline Range Section(const std::string &bytes, const std::string &name) {
  Elf64_Ehdr eh;
  if (bytes.size() < sizeof eh) return {};
  std::memcpy(&eh, bytes.data(), sizeof eh);
  auto header = [&](int i, Elf64_Shdr *sh) {
    if (eh.e_shoff + (i + 1) * sizeof *sh > bytes.size()) return false;
    std::memcpy(sh, bytes.data() + eh.e_shoff + i * sizeof *sh, sizeof *sh);
    return true;
  };
  Elf64_Shdr names, sh;
  if (!header(eh.e_shstrndx, &names)) return {};
  for (int i = 0; i < eh.e_shnum && header(i, &sh); i++) {
    size_t at = size_t(names.sh_offset) + sh.sh_name;
    if (at < bytes.size() && bytes.compare(at, name.size() + 1, name.c_str(), name.size() + 1) == 0)
      return {size_t(sh.sh_offset), size_t(sh.sh_size)};
  }
  return {};
}

}  // namespace program_code
