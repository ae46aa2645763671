// SPDX-License-Identifier: MIT
// The recipes of the test layer over flic/write: framing with any fields,
// palettes by packets, pictures through the writer's chunk encoders, files
// and temporary files.
#include "flicwriter.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace flicw {

// The width is widened before the multiplication, so the product is computed as size_t and not as
// int.
Picture::Picture(int w, int h, uint8_t fill)
    : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

void Put8(Bytes &b, uint8_t v) { b.push_back(v); }
void Put16(Bytes &b, uint16_t v) { AppendLe16(b, v); }
void Put32(Bytes &b, uint32_t v) { AppendLe32(b, v); }
void Append(Bytes &b, const Bytes &more) { b.insert(b.end(), more.begin(), more.end()); }
Bytes Concat(const std::vector<Bytes> &parts) {
  Bytes b;
  for (const Bytes &p : parts) Append(b, p);
  return b;
}

// The size goes into the head as given and is not compared with the payload, so a test can build a
// chunk whose head disagrees with its contents. Chunk passes on the payload's real length instead.
Bytes RawChunk(int32_t size, int16_t type, const Bytes &payload) {
  Bytes b;
  AppendChunkHead(b, static_cast<uint32_t>(size), type);
  Append(b, payload);
  return b;
}

Bytes Chunk(int16_t type, const Bytes &payload) {
  Bytes b;
  AppendChunk(b, type, payload.data(), payload.size());
  return b;
}

// Writes the packet count as 16 bits, then for each packet the entries to skip, the colour count
// and the triples. One packet that skips 2 and sets the colour (1, 2, 3) gives 01 00 02 01 01 02
// 03.
Bytes ColorPayload(const std::vector<ColorPacket> &packets) {
  Bytes b;
  Put16(b, static_cast<uint16_t>(packets.size()));
  for (const ColorPacket &p : packets) {
    // An empty packet has to be refused because its count byte, 0, would be read as 256.
    if (p.colors.empty() || p.colors.size() > 256) throw std::invalid_argument("1 to 256 colours a packet");
    Put8(b, p.skip);
    Put8(b, static_cast<uint8_t>(p.colors.size()));  // 256 is written as 0
    for (const Rgb &c : p.colors) {
      Put8(b, c.r);
      Put8(b, c.g);
      Put8(b, c.b);
    }
  }
  return b;
}

Bytes Color256(const std::vector<ColorPacket> &packets) { return Chunk(kColor256, ColorPayload(packets)); }
// The components go out just as given, as for COLOR_256. Unlike Color64All, nothing is cut or
// scaled, so the caller supplies values in the chunk's own range.
Bytes Color64(const std::vector<ColorPacket> &packets) { return Chunk(kColor64, ColorPayload(packets)); }

namespace {

// The palette as the writer takes it: RGB triples, for COLOR_64 each
// component cut to its multiple of 4 (the 6 bits the chunk holds).
std::array<uint8_t, 768> Triples(const Palette &pal, int16_t type) {
  // Clearing the low two bits turns 127 into 124, while 0xFF leaves COLOR_256 components as they
  // are.
  const uint8_t keep = type == kColor64 ? 0xFC : 0xFF;
  std::array<uint8_t, 768> rgb;
  for (size_t i = 0; i < 256; ++i) {
    rgb[3 * i] = pal[i].r & keep;
    rgb[3 * i + 1] = pal[i].g & keep;
    rgb[3 * i + 2] = pal[i].b & keep;
  }
  return rgb;
}

Bytes ColorAll(int16_t type, const Palette &pal) {
  Bytes b;
  int bad = -1;
  WholePaletteChunk(Triples(pal, type).data(), type, b, &bad);  // cannot fail: the triples fit the type
  return b;
}

}  // namespace

Bytes Color256All(const Palette &pal) { return ColorAll(kColor256, pal); }
Bytes Color64All(const Palette &pal) { return ColorAll(kColor64, pal); }

Bytes ColorDelta(int16_t type, const Palette &prev, const Palette &next) {
  Bytes b;
  int bad = -1;
  // Both palettes are cut before they are compared, so for COLOR_64 a change from 100 to 103 is no
  // change: both become 100.
  PaletteChunk(Triples(prev, type).data(), Triples(next, type).data(), type, b, &bad);
  return b;
}

namespace {

// A delta chunk by `encode` (DeltaFliChunk or DeltaFlcChunk): no bytes when
// the pictures are equal.
Bytes Delta(bool (*encode)(const uint8_t *, const uint8_t *, int, int, Bytes &), const char *name,
            const Picture &prev, const Picture &next) {
  // encode gets a single width and height for both pixel buffers, so pictures of different sizes
  // must be stopped here.
  if (prev.width != next.width || prev.height != next.height) throw std::invalid_argument("pictures differ in size");
  Bytes b;
  // The encoder's false is an error only when the pictures differ. With equal ones it means that
  // there was nothing to write, and b is returned without an exception.
  if (!encode(prev.pixels.data(), next.pixels.data(), next.width, next.height, b) && prev != next)
    throw std::invalid_argument(std::string("a line needs more than 255 ") + name + " packets");
  return b;
}

}  // namespace

Bytes ByteRun(const Picture &pic) {
  Bytes b;
  if (!ByteRunChunk(pic.pixels.data(), pic.width, pic.height, b))
    throw std::invalid_argument("a line needs more than 255 BYTE_RUN packets");
  return b;
}

Bytes DeltaFli(const Picture &prev, const Picture &next) { return Delta(DeltaFliChunk, "DELTA_FLI", prev, next); }
Bytes DeltaFlc(const Picture &prev, const Picture &next) { return Delta(DeltaFlcChunk, "DELTA_FLC", prev, next); }

Bytes Copy(const Picture &pic) {
  Bytes b;
  CopyChunk(pic.pixels.data(), pic.width, pic.height, b);
  return b;
}

Bytes Black() {
  Bytes b;
  BlackChunk(b);
  return b;
}

// Like RawChunk, this writes the size and the chunk count as given, whatever body holds. Frame
// leaves both to the writer, which gets the chunks themselves.
Bytes RawFrame(int32_t size, uint16_t type, int16_t chunks, const Bytes &body) {
  Bytes b;
  AppendFrameHead(b, static_cast<uint32_t>(size), type, static_cast<uint16_t>(chunks), 0);
  Append(b, body);
  return b;
}

Bytes Frame(const std::vector<Bytes> &chunks) {
  Bytes b;
  AppendFrame(b, chunks, 0);
  return b;
}

// The head is 16 bytes: the size, the type and five words, the second of which is the rate. The
// size is written unchecked; SoundChunk passes the number of sample bytes, without the head.
Bytes RawSoundChunk(uint32_t size, uint16_t rate, const Bytes &samples) {
  Bytes b;
  Put32(b, size);
  Put16(b, FLI_SOUND_TYPE);
  for (uint16_t word : {uint16_t{0}, rate, uint16_t{1}, uint16_t{10}, uint16_t{0}}) Put16(b, word);
  Append(b, samples);
  return b;
}

Bytes SoundChunk(uint16_t rate, const Bytes &samples) {
  return RawSoundChunk(static_cast<uint32_t>(samples.size()), rate, samples);
}

Bytes Samples(size_t n, uint8_t seed) {
  Bytes b(n);
  // The remainder runs from 0 to 96, so the values stay between 80 and 176, around the middle
  // value 128. Seed 0 starts 80, 83, 86 and seed 1 starts at 111. The same n and seed give the
  // same bytes, which SoundOf relies on.
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(128 + (i * (seed + 3) + seed * 31) % 97 - 48);
  return b;
}

// Takes the file head from Build and puts a sound chunk before each frame, then trailing more
// after the last one. f must have a full head, since FLI_HEAD_SIZE bytes are copied, and the bytes
// of its prefix are not carried over. counts must not be empty, as it is used as a divisor.
Bytes WithSound(const File &f, uint16_t rate, const std::vector<size_t> &counts, size_t trailing) {
  const Bytes plain = f.Build();
  Bytes b(plain.begin(), plain.begin() + FLI_HEAD_SIZE);
  for (size_t i = 0; i < f.frames.size() + trailing; ++i) {
    // The counts are used in turn: {10, 20} over three chunks gives 10, 20 and 10 samples. The
    // chunk's index is the seed, so neighbouring chunks sound different.
    Append(b, SoundChunk(rate, Samples(counts[i % counts.size()], static_cast<uint8_t>(i))));
    if (i < f.frames.size()) Append(b, f.frames[i]);
  }
  const uint32_t size = static_cast<uint32_t>(b.size());
  // Build's size does not include the sound, so the field is overwritten in little-endian order,
  // even where the header had set one of its own.
  for (int k = 0; k < 4; ++k) b[FLI_HEAD_AT_SIZE + k] = static_cast<uint8_t>(size >> (8 * k));
  return b;
}

Bytes SoundOf(size_t chunks, const std::vector<size_t> &counts) {
  Bytes b;
  // Uses the same counts and seeds as WithSound, so with chunks equal to its frames plus trailing
  // this is all the sound of that file in a row, without the chunk heads.
  for (size_t i = 0; i < chunks; ++i) Append(b, Samples(counts[i % counts.size()], static_cast<uint8_t>(i)));
  return b;
}

Bytes File::Build() const {
  Bytes frameBytes = Concat(frames);
  int32_t total = static_cast<int32_t>(FLI_HEAD_SIZE + prefix.size() + frameBytes.size());
  bool flc = header.type != kFli;  // every type but FLI has its first frame at oframe1
  // A value set in the header wins over the computed one, here and for the size, which lets a test
  // write wrong offsets.
  int32_t o1 = header.oframe1.value_or(flc ? static_cast<int32_t>(FLI_HEAD_SIZE + prefix.size()) : 0);
  // The second frame follows the first, so its offset adds the first frame's length to o1, even
  // when o1 was set by the header.
  int32_t o2 = header.oframe2.value_or(flc && !frames.empty() ? o1 + static_cast<int32_t>(frames[0].size()) : 0);
  Fli_head h{};
  h.size = header.size.value_or(total);
  h.type = header.type;
  h.frame_count = header.frames;
  h.width = header.width;
  h.height = header.height;
  h.bits_a_pixel = header.bits_a_pixel;
  h.flags = header.flags;
  h.speed = header.speed;
  h.oframe1 = o1;
  h.oframe2 = o2;
  Bytes b;
  PutFileHead(b, h);
  if (shortHead) {
    b.resize(FLI_SHORT_HEAD_SIZE);
    // The size worked out above was for the full head and the prefix, neither of which is in the
    // file now. It is put right unless the header set its own.
    if (!header.size) PutLe32(b, 0, static_cast<uint32_t>(b.size() + frameBytes.size()));
  } else {
    Append(b, prefix);
  }
  Append(b, frameBytes);
  return b;
}

// Makes one more frame than there are pictures: the first whole, then a delta to each next
// picture, then the ring frame back to the first. The header counts only the pictures, so three of
// them give frames = 3 and four frames in the file. Any type but kFlc gets the FLI chunks.
File Encode(uint16_t type, const std::vector<Picture> &pics, const std::vector<Palette> &pals) {
  if (pics.empty() || pics.size() != pals.size()) throw std::invalid_argument("one palette per picture");
  bool flc = type == kFlc;
  int16_t colorType = flc ? kColor256 : kColor64;
  File f;
  f.header.type = type;
  f.header.frames = static_cast<uint16_t>(pics.size());
  f.header.width = static_cast<uint16_t>(pics[0].width);
  f.header.height = static_cast<uint16_t>(pics[0].height);
  f.frames.push_back(Frame({flc ? Color256All(pals[0]) : Color64All(pals[0]), ByteRun(pics[0])}));
  auto step = [&](size_t from, size_t to) {
    std::vector<Bytes> chunks;
    // The palette chunk comes before the pixels. A part that did not change yields no bytes and is
    // left out, so two equal pictures with equal palettes make a frame without chunks.
    for (Bytes c : {ColorDelta(colorType, pals[from], pals[to]),
                    flc ? DeltaFlc(pics[from], pics[to]) : DeltaFli(pics[from], pics[to])})
      if (!c.empty()) chunks.push_back(c);
    return Frame(chunks);
  };
  for (size_t i = 1; i < pics.size(); ++i) f.frames.push_back(step(i - 1, i));
  f.frames.push_back(step(pics.size() - 1, 0));  // the ring frame
  return f;
}

TempFile::TempFile(const Bytes &data) {
  const char *dir = std::getenv("TMPDIR");
  // An empty TMPDIR is treated like one that is not set.
  std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/kavrel-flic-XXXXXX";
  // mkstemp creates the file and writes the chosen name over the X's in tmpl, so path_ can be
  // taken only afterwards. The descriptor is not needed, because the stream opens the file again
  // by name.
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::close(fd);
  path_ = tmpl;
  std::ofstream out(path_, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out) throw std::runtime_error("write failed: " + path_);
}

TempFile::~TempFile() { ::unlink(path_.c_str()); }

}  // namespace flicw
