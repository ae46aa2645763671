// Where in a program file the code of a function lies, for tests that change
// one instruction of a program: the function's address from the symbol
// table (nm), mapped to a file offset through the loaded segments. Stripped
// copies keep the layout, so the offset found in the built program holds
// for them too.
#pragma once
#include <elf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace program_code {

// The file offset of the first instruction of the function whose
// demangled name starts with `function` (as "BuildHelpPath("), or npos.
inline size_t FunctionOffset(const std::string &program, const std::string &function) {
  std::string command = "nm -C --defined-only '" + program + "'";
  FILE *nm = popen(command.c_str(), "r");
  if (nm == nullptr) return std::string::npos;
  unsigned long long address = 0;
  bool found = false;
  char line[4096];
  while (std::fgets(line, sizeof line, nm)) {
    char kind;
    int name = 0;
    unsigned long long value;
    if (std::sscanf(line, "%llx %c %n", &value, &kind, &name) == 2 && name > 0 &&
        (kind == 'T' || kind == 't') && std::strncmp(line + name, function.c_str(), function.size()) == 0) {
      address = value;
      found = true;
    }
  }
  pclose(nm);
  if (!found) return std::string::npos;

  std::ifstream in(program, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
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

}  // namespace program_code
