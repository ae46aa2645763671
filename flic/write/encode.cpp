// SPDX-License-Identifier: MIT
// The FLC/FLI writer's frames and file: palette chunks, the chunks the
// decoder skips put back in their places, the ring frame, the header.
#include "flic/write/encode.h"
#include "flic/write/encode_hicolour.h"

#include <array>
#include <cstring>
#include <string>

namespace {

constexpr size_t kFrameBuffer = FLI_FRAME_BUFFER_SIZE;  // the decoder reads no more of a frame's body

// The most of a frame's body the decoder reads whole: the classic frame
// buffer, or for a larger hi-colour picture 2 x its pixel bytes + 64 KiB.
size_t FrameLimit(const FlicSource &src) {
  if (src.depth == 8) return kFrameBuffer;
  const size_t bound = 2 * size_t(src.width) * src.height * HiColourPixelBytes(src.depth) + 64 * 1024;
  return bound > kFrameBuffer ? bound : kFrameBuffer;
}

// One frame: header, then its chunks in order. Returns false with *error
// set when the body passes what the decoder reads of a frame, `limit`.
bool AppendCheckedFrame(Bytes &file, const std::vector<Bytes> &chunks, uint16_t delay, uint32_t number,
                        size_t limit, std::string *error) {
  size_t body = 0;
  for (const Bytes &c : chunks) body += c.size();
  if (body > limit) {
    *error = "frame " + std::to_string(number) + " needs " + std::to_string(body) +
             " bytes of chunks, more than the decoder reads of a frame (" + std::to_string(limit) + ")";
    return false;
  }
  AppendFrame(file, chunks, delay);
  return true;
}

// The chunks of one frame from `prev` to `cur`, with the kept chunks at
// their indices where the frame has that many chunks, else at the end.
bool FrameChunks(const IndexedFrame &prev, const IndexedFrame &cur, const FlicSource &src, bool first,
                 const FrameExtras *extras, uint32_t number, std::vector<Bytes> &chunks,
                 std::string *error) {
  Bytes pal;
  int bad = -1;
  const int16_t palType = src.paletteType != 0 ? src.paletteType : src.flc ? FLI_COLOR_256 : FLI_COLOR_64;
  // Frame 1 carries the whole palette: a player need not start from black.
  // Hi-colour pixels need none.
  const bool palOk = src.depth != 8 ? true
                     : first        ? WholePaletteChunk(cur.rgb.data(), palType, pal, &bad)
                                    : PaletteChunk(prev.rgb.data(), cur.rgb.data(), palType, pal, &bad);
  if (!palOk) {
    const uint8_t *e = &cur.rgb[3 * bad];
    *error = "frame " + std::to_string(number) + ": colour entry " + std::to_string(bad) + " (" +
             std::to_string(e[0]) + ", " + std::to_string(e[1]) + ", " + std::to_string(e[2]) +
             ") is not a multiple of 4 up to 252, which COLOR_64 cannot hold";
    return false;
  }
  std::vector<Bytes> own;
  if (!pal.empty()) own.push_back(std::move(pal));
  Bytes pic;
  const PictureKind kind =
      src.depth != 8 ? HiColourPictureChunk(prev.pixels.data(), cur.pixels.data(), src.width, src.height,
                                            HiColourPixelBytes(src.depth), first, pic)
                     : PictureChunk(prev.pixels.data(), cur.pixels.data(), src.width, src.height, src.flc, first, pic);
  if (kind != PictureKind::kNone) own.push_back(std::move(pic));
  chunks.clear();
  size_t next = 0;
  if (extras != nullptr) {
    for (const KeptChunk &k : extras->kept) {
      while (chunks.size() < k.at && next < own.size()) chunks.push_back(std::move(own[next++]));
      Bytes c;
      AppendChunk(c, k.type, k.data.data(), k.data.size());
      chunks.push_back(std::move(c));
    }
  }
  while (next < own.size()) chunks.push_back(std::move(own[next++]));
  return true;
}

}  // namespace

bool PaletteChunk(const uint8_t *prev, const uint8_t *cur, int16_t type, Bytes &out, int *bad) {
  const bool flc = type == FLI_COLOR_256;
  Bytes body(2, 0);
  uint16_t packets = 0;
  int next = 0;  // the entry the decoder's colour counter stands at
  for (int i = 0; i < 256;) {
    if (std::memcmp(prev + 3 * i, cur + 3 * i, 3) == 0) {
      ++i;
      continue;
    }
    int end = i + 1;
    while (end < 256 && std::memcmp(prev + 3 * end, cur + 3 * end, 3) != 0) ++end;
    body.push_back(static_cast<uint8_t>(i - next));
    body.push_back(static_cast<uint8_t>(end - i));  // 256 is written as 0
    for (int e = i; e < end; ++e) {
      for (int k = 0; k < 3; ++k) {
        uint8_t v = cur[3 * e + k];
        if (!flc && v % 4 != 0) {
          *bad = e;
          return false;
        }
        body.push_back(flc ? v : static_cast<uint8_t>(v / 4));
      }
    }
    ++packets;
    next = end;
    i = end;
  }
  if (packets == 0) return true;
  PutLe16(body, 0, packets);
  AppendChunk(out, type, body.data(), body.size());
  return true;
}

bool WholePaletteChunk(const uint8_t *rgb, int16_t type, Bytes &out, int *bad) {
  // Against a palette unlike it in every entry, all 256 go in one packet.
  std::array<uint8_t, 768> unlike;
  std::memcpy(unlike.data(), rgb, unlike.size());
  for (size_t i = 0; i < 256; ++i) unlike[3 * i] ^= 1;
  return PaletteChunk(unlike.data(), rgb, type, out, bad);
}

bool EncodeFlic(const FlicSource &src, FrameSource &frames, Bytes &file, std::string *error) {
  // The decoder's surface rows, rounded up to 8 pixels, are 16-bit.
  if (src.width == 0 || src.height == 0 || src.width > FLI_MAX_WIDTH || src.height > FLI_MAX_HEIGHT) {
    *error = "a picture of " + std::to_string(src.width) + " x " + std::to_string(src.height) +
             " is not what the decoder draws (width 1 to 32760, height 1 to 32767)";
    return false;
  }
  Fli_head head;
  std::memcpy(&head, src.head.data(), sizeof head);
  head.type = src.type != 0 ? src.type : src.flc ? FLC_TYPE : FLI_TYPE;
  head.width = src.width;
  head.height = src.height;
  // The decoder takes the pixels' depth from the type and header depth.
  if (Fli_file_depth(head.type, head.bits_a_pixel) != src.depth) {
    *error = "a file of type " + std::to_string(head.type) + " and depth " + std::to_string(head.bits_a_pixel) +
             " does not hold " + std::to_string(src.depth) + "-bit pixels";
    return false;
  }
  const size_t limit = FrameLimit(src);
  file.clear();
  PutFileHead(file, head);
  if (src.flc) file.insert(file.end(), src.prefix.begin(), src.prefix.end());
  const uint32_t oframe1 = static_cast<uint32_t>(file.size());
  IndexedFrame first, prev, cur;
  // The cleared surface, all black.
  prev.pixels.assign(size_t(src.width) * src.height * (src.depth == 8 ? 1 : HiColourPixelBytes(src.depth)), 0);
  std::vector<Bytes> chunks;
  uint32_t k = 0;
  for (; frames.Next(cur); ++k) {
    if (k == FLI_MAX_FRAMES) {
      *error = "more than 65535 frames, which an animation cannot hold";
      return false;
    }
    const FrameExtras *extras = k < src.extras.size() ? &src.extras[k] : nullptr;
    if (!FrameChunks(prev, cur, src, k == 0, extras, k + 1, chunks, error)) return false;
    if (!AppendCheckedFrame(file, chunks, extras ? extras->delay : 0, k + 1, limit, error)) return false;
    if (file.size() > 0x7FFFFFFF) {
      *error = "the file would pass 2 GiB, more than its size field holds";
      return false;
    }
    if (k == 0) {
      head.oframe2 = static_cast<int32_t>(file.size());
      first = cur;
    }
    std::swap(prev, cur);
  }
  if (frames.failed) {
    error->clear();
    return false;
  }
  if (k == 0) {
    *error = "no frames";
    return false;
  }
  if (src.ring) {
    const IndexedFrame &target = src.ringOwn ? src.ringFrame : first;
    if (!FrameChunks(prev, target, src, false, nullptr, k + 1, chunks, error)) return false;
    if (!AppendCheckedFrame(file, chunks, 0, k + 1, limit, error)) return false;
  }
  head.frame_count = static_cast<uint16_t>(k);
  head.oframe1 = static_cast<int32_t>(oframe1);
  if (file.size() > 0x7FFFFFFF) {
    *error = "the file would pass 2 GiB, more than its size field holds";
    return false;
  }
  head.size = static_cast<int32_t>(file.size());
  PutFileHead(file, head);
  return true;
}

namespace {

class HeldFrames : public FrameSource {
 public:
  explicit HeldFrames(const std::vector<IndexedFrame> &f) : frames_(f) {}
  bool Next(IndexedFrame &out) override {
    if (next_ == frames_.size()) return false;
    out = frames_[next_++];
    return true;
  }

 private:
  const std::vector<IndexedFrame> &frames_;
  size_t next_ = 0;
};

}  // namespace

bool EncodeFlic(const FlicSource &src, Bytes &file, std::string *error) {
  HeldFrames frames(src.frames);
  return EncodeFlic(src, frames, file, error);
}
