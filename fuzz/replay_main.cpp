// SPDX-License-Identifier: MIT
// fuzz_flic_replay, fuzz_pack_replay [--skip-missing] FILE|DIR...: runs the
// fuzz harness once on each file (the files of a directory, recursively),
// without libFuzzer. A crash ends it. With --skip-missing a path that is not there is passed over
// with one line, and when none is there the exit code is 77 (skipped).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

int Replay(const char *self, const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", self, path.c_str());
    return 1;
  }
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  std::printf("ok %s\n", path.c_str());
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const std::string self = std::filesystem::path(argv[0]).filename().string();
  int first = 1;
  bool skipMissing = argc > 1 && std::string(argv[1]) == "--skip-missing";
  if (skipMissing) ++first;
  if (argc <= first) {
    std::fprintf(stderr, "usage: %s [--skip-missing] FILE|DIR...\n", self.c_str());
    return 2;
  }
  int rc = 0, present = 0;
  for (int i = first; i < argc; ++i) {
    std::error_code ec;
    if (skipMissing && !std::filesystem::exists(argv[i], ec)) {
      std::printf("skipped: no %s\n", argv[i]);
      continue;
    }
    ++present;
    if (std::filesystem::is_directory(argv[i], ec)) {
      std::vector<std::filesystem::path> files;
      for (const auto &e : std::filesystem::recursive_directory_iterator(argv[i]))
        if (e.is_regular_file()) files.push_back(e.path());
      std::sort(files.begin(), files.end());
      for (const auto &f : files) rc |= Replay(self.c_str(), f);
    } else {
      rc |= Replay(self.c_str(), argv[i]);
    }
  }
  return present == 0 ? 77 : rc;
}
