// SPDX-License-Identifier: MIT
#include "sound/sound_walk.h"

#include <cerrno>
#include <cstdio>

#include "flic/decode/short_head.h"
#include "flic/decode/sound.h"

SoundWalk WalkSound(const uint8_t *data, size_t size) {
  SoundWalk w;
  const int64_t end = int64_t(size);
  int64_t at = FLI_HEAD_SIZE;
  // A 12-byte header's file has its first frame where a full header ends;
  // whatever its bytes there look like, it carries no sound, as the players read it.
  if (end < at + FLI_FRAME_HEAD_SIZE || Fli_is_short_head(data) ||
      Fli_le16(data + at + FLI_FRAME_AT_TYPE) != FLI_SOUND_TYPE)
    return w;
  while (at + FLI_FRAME_HEAD_SIZE <= end) {
    const uint8_t *h = data + at;
    const uint32_t size_field = Fli_le32(h);
    if (Fli_le16(h + FLI_FRAME_AT_TYPE) != FLI_SOUND_TYPE) {  // a frame, stepped over as the readers do
      const int32_t frame = int32_t(size_field);
      at += frame > FLI_FRAME_HEAD_SIZE ? frame : FLI_FRAME_HEAD_SIZE;
      ++w.frames;
      continue;
    }
    SoundChunkAt c;
    c.offset = at;
    c.count = size_field;
    c.rate = Fli_le16(h + FLI_FRAME_AT_PAD);
    c.before = w.frames;
    c.samples = h + FLI_SOUND_HEAD_SIZE;
    const int64_t avail = end - (at + FLI_SOUND_HEAD_SIZE);
    c.held = avail < 0 ? 0 : avail < int64_t{c.count} ? uint32_t(avail) : c.count;
    w.chunks.push_back(c);
    at += FLI_SOUND_HEAD_SIZE + int64_t{c.count};
  }
  return w;
}

std::vector<uint8_t> SoundSamples(const SoundWalk &w) {
  std::vector<uint8_t> out;
  for (const SoundChunkAt &c : w.chunks)
    if (c.count <= FLI_SOUND_MAX_SAMPLES) out.insert(out.end(), c.samples, c.samples + c.held);
  return out;
}

bool ReadWhole(const char *name, std::vector<uint8_t> &out) {
  std::FILE *f = std::fopen(name, "rb");
  if (f == nullptr) return false;
  out.clear();
  uint8_t buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  const bool ok = !std::ferror(f);
  const int err = errno;
  std::fclose(f);
  errno = err;
  return ok;
}
