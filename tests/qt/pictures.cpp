// SPDX-License-Identifier: MIT
#include "pictures.h"

#include "picture.h"
#include "flic/play/playback.h"

namespace xtest {

std::vector<std::vector<uint32_t>> PlayedPictures(const std::string &path, unsigned extra,
                                                  int *width, int *height) {
  std::vector<std::vector<uint32_t>> pictures;
  Playback p;
  // CheckAnimationFile gives null for a playable file. On failure *width and *height stay as the
  // caller set them.
  if (CheckAnimationFile(path.c_str()) || PlaybackOpen(p, path.c_str()) != OpenResult::ok)
    return pictures;
  *width = p.width;
  *height = p.height;
  std::vector<uint8_t> row(p.width);
  // Reads beyond frame_count run on into the loop: with 64 frames and extra 1, 65 pictures are
  // returned.
  for (unsigned n = 0; n < p.file->file_header.frame_count + extra; ++n) {
    PlaybackStep(p);
    std::vector<uint8_t> pal = SurfacePalette(p);
    std::vector<uint32_t> rgb;
    for (uint16_t y = 0; y < p.height; ++y) {
      SurfaceRow(p, y, row.data());
      // Three palette bytes per index, packed as 0xRRGGBB: index 2 takes pal[6] to pal[8].
      for (uint8_t i : row) rgb.push_back(uint32_t(pal[3 * i]) << 16 | pal[3 * i + 1] << 8 | pal[3 * i + 2]);
    }
    pictures.push_back(rgb);
  }
  PlaybackClose(p);
  return pictures;
}

}  // namespace xtest
