// SPDX-License-Identifier: MIT
// Readable recipes for test fixtures: FLI and FLC files built in memory from
// pictures, through the project's writer (flic/write), or from raw bytes with
// any size fields and counts, and written to temporary files.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flic/write/encode.h"

namespace flicw {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kFli = FLI_TYPE;
constexpr uint16_t kFlc = FLC_TYPE;
constexpr uint16_t kFrameType = FLI_FRAME_TYPE;
constexpr uint16_t kPrefixType = FLC_PREFIX_TYPE;

enum ChunkType : int16_t {
  kColor256 = FLI_COLOR_256,
  kDeltaFlc = FLC_DELTA,
  kColor64 = FLI_COLOR_64,
  kDeltaFli = FLI_DELTA,
  kBlack = FLI_BLACK,
  kByteRun = FLI_BYTE_RUN,
  kCopy = FLI_COPY,
  kPostageStamp = FLI_PSTAMP,
};

// width x height colour indices, top row first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  Picture() = default;
  Picture(int w, int h, uint8_t fill = 0);
  uint8_t &at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  uint8_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  bool operator==(const Picture &) const = default;
};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb &) const = default;
};
using Palette = std::array<Rgb, 256>;

// Little-endian building blocks.
void Put8(Bytes &b, uint8_t v);
void Put16(Bytes &b, uint16_t v);
void Put32(Bytes &b, uint32_t v);
void Append(Bytes &b, const Bytes &more);
Bytes Concat(const std::vector<Bytes> &parts);

// A chunk: 6-byte header (size = 6 + payload) then the payload.
Bytes Chunk(int16_t type, const Bytes &payload);
// A chunk whose size field says anything.
Bytes RawChunk(int32_t size, int16_t type, const Bytes &payload);

// Palette chunks. A packet of 256 colours is written with the count byte 0.
// Components go in as given: for COLOR_64 they are expected in 0..63.
struct ColorPacket {
  uint8_t skip = 0;
  std::vector<Rgb> colors;
};
Bytes ColorPayload(const std::vector<ColorPacket> &packets);
Bytes Color256(const std::vector<ColorPacket> &packets);
Bytes Color64(const std::vector<ColorPacket> &packets);
// The whole palette as one packet; COLOR_64 divides each component by 4.
Bytes Color256All(const Palette &pal);
Bytes Color64All(const Palette &pal);
// The entries that differ between the two palettes, or no bytes at all when
// none does. `type` is kColor256 or kColor64.
Bytes ColorDelta(int16_t type, const Palette &prev, const Palette &next);

// Image chunks encoded from pictures by the writer's encoders. The deltas
// give no bytes at all when the pictures are equal; a line that needs more
// than 255 packets throws.
Bytes ByteRun(const Picture &pic);
Bytes DeltaFli(const Picture &prev, const Picture &next);
Bytes DeltaFlc(const Picture &prev, const Picture &next);
Bytes Copy(const Picture &pic);
Bytes Black();

// Frames: a 16-byte header (type FLI_FRAME_TYPE) and the chunks back to back.
Bytes Frame(const std::vector<Bytes> &chunks);
// A frame with any size field, type and chunk count.
Bytes RawFrame(int32_t size, uint16_t type, int16_t chunks, const Bytes &body);

// A sound chunk at the frame level: its size field the sample count, then
// FLI_SOUND_TYPE, the sound header (0, rate, 1, 10, 0) and the samples.
Bytes SoundChunk(uint16_t rate, const Bytes &samples);
// The same with any size field.
Bytes RawSoundChunk(uint32_t size, uint16_t rate, const Bytes &samples);
// n samples that differ from chunk to chunk: seed picks the pattern.
Bytes Samples(size_t n, uint8_t seed);

struct Header {
  uint16_t type = kFli;
  uint16_t frames = 0;  // frame_count: the frames before the ring frame
  uint16_t width = 320;
  uint16_t height = 200;
  uint16_t bits_a_pixel = 8;
  int16_t flags = 0;
  int32_t speed = 5;
  std::optional<int32_t> size;     // default: the file's length
  std::optional<int32_t> oframe1;  // default: 128 + prefix, FLI 0
  std::optional<int32_t> oframe2;  // default: oframe1 + first frame, FLI 0
};

struct File {
  Header header;
  Bytes prefix;               // bytes between the header and the first frame
  std::vector<Bytes> frames;  // ring frame included, if any
  bool shortHead = false;     // only the header's first 12 bytes (size to height), then the frames
  Bytes Build() const;
};

// Pictures and palettes to a playable file: frame 1 is the palette and a
// BYTE_RUN; each later frame holds the palette changes and a DELTA_FLI (FLI)
// or DELTA_FLC (FLC) against the previous picture; a ring frame leads from
// the last picture back to the first. `pals` has one palette per picture.
File Encode(uint16_t type, const std::vector<Picture> &pics, const std::vector<Palette> &pals);

// f's bytes with a sound chunk before each of its frames (the ring frame
// too), chunk i holding Samples(counts[i % counts.size()], i) at `rate`, and
// `trailing` chunks more after the last frame. Its prefix is left out, its
// header's frame offsets left as they are, its size the new file's.
Bytes WithSound(const File &f, uint16_t rate, const std::vector<size_t> &counts, size_t trailing = 0);
// The samples WithSound puts in its chunks, in file order.
Bytes SoundOf(size_t chunks, const std::vector<size_t> &counts);

// A file in the temporary directory, removed when this goes away.
class TempFile {
 public:
  explicit TempFile(const Bytes &data);
  ~TempFile();
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  const std::string &path() const { return path_; }
  const char *c_str() const { return path_.c_str(); }

 private:
  std::string path_;
};

}  // namespace flicw
