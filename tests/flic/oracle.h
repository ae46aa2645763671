// SPDX-License-Identifier: MIT
// The black-box oracle the decoder tests compare with: ffmpeg's raw frames
// of a file (every frame, then the ring frame as one more picture).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#include "flicwriter.h"

namespace flictest {

inline bool HaveOracle() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// ffmpeg's raw frames of `path` in `pixFmt`, or nothing when it fails.
inline flicw::Bytes OracleFrames(const std::string &path, const char *pixFmt) {
  const std::string cmd = "ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt " + pixFmt + " - 2>/dev/null";
  flicw::Bytes out;
  if (FILE *f = popen(cmd.c_str(), "r")) {
    uint8_t buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
    if (pclose(f) != 0) out.clear();
  }
  return out;
}

}  // namespace flictest
