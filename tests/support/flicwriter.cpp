// Framing, palettes, files and temporary files of the FLIC writer.
#include "flicwriter.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace flicw {

// The cast makes the product a size_t, so large dimensions do not overflow int.
Picture::Picture(int w, int h, uint8_t fill)
    : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}

void Put8(Bytes &b, uint8_t v) { b.push_back(v); }
// Low byte first: 0xAF12 is stored as 12 AF.
void Put16(Bytes &b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes &b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}
void Append(Bytes &b, const Bytes &more) { b.insert(b.end(), more.begin(), more.end()); }
Bytes Concat(const std::vector<Bytes> &parts) {
  Bytes b;
  for (const Bytes &p : parts) Append(b, p);
  return b;
}

Bytes RawChunk(int32_t size, int16_t type, const Bytes &payload) {
  Bytes b;
  Put32(b, static_cast<uint32_t>(size));
  Put16(b, static_cast<uint16_t>(type));
  Append(b, payload);
  return b;
}

Bytes Chunk(int16_t type, const Bytes &payload) {
  // The size counts its own 6-byte header: a payload of 10 gives 16.
  return RawChunk(static_cast<int32_t>(6 + payload.size()), type, payload);
}

Bytes ColorPayload(const std::vector<ColorPacket> &packets) {
  Bytes b;
  Put16(b, static_cast<uint16_t>(packets.size()));
  for (const ColorPacket &p : packets) {
    // An empty packet cannot be expressed, since its count byte 0 would read as 256.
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
Bytes Color64(const std::vector<ColorPacket> &packets) { return Chunk(kColor64, ColorPayload(packets)); }

namespace {

// Brings 8-bit components into the 0..63 range of COLOR_64: 255 becomes 63.
Rgb Quarter(const Rgb &c) {
  return {static_cast<uint8_t>(c.r >> 2), static_cast<uint8_t>(c.g >> 2), static_cast<uint8_t>(c.b >> 2)};
}

// Takes the entries from `from` up to but not including `to`.
std::vector<Rgb> Colors(const Palette &pal, int from, int to, bool quarter) {
  std::vector<Rgb> v;
  for (int i = from; i < to; ++i) v.push_back(quarter ? Quarter(pal[i]) : pal[i]);
  return v;
}

}  // namespace

Bytes Color256All(const Palette &pal) { return Color256({{0, Colors(pal, 0, 256, false)}}); }
Bytes Color64All(const Palette &pal) { return Color64({{0, Colors(pal, 0, 256, true)}}); }

Bytes ColorDelta(int16_t type, const Palette &prev, const Palette &next) {
  bool quarter = type == kColor64;
  // For COLOR_64 the entries are compared after division, as they will be stored: 200 and 203 both
  // become 50, so such a change writes nothing.
  auto same = [&](int i) { return quarter ? Quarter(prev[i]) == Quarter(next[i]) : prev[i] == next[i]; };
  std::vector<ColorPacket> packets;
  int pos = 0;  // colour position after the last packet
  for (int i = 0; i < 256;) {
    if (same(i)) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 256 && !same(j)) ++j;
    // The skip counts from the end of the last packet, not from entry 0: changes at 10, 11 and 20
    // give skips of 10 and 8.
    packets.push_back({static_cast<uint8_t>(i - pos), Colors(next, i, j, quarter)});
    pos = j;
    i = j;
  }
  if (packets.empty()) return {};
  return Chunk(type, ColorPayload(packets));
}

// Pixels go in uncompressed, in the order Picture keeps them.
Bytes Copy(const Picture &pic) { return Chunk(kCopy, pic.pixels); }
Bytes Black() { return Chunk(kBlack, {}); }

Bytes RawFrame(int32_t size, uint16_t type, int16_t chunks, const Bytes &body) {
  Bytes b;
  Put32(b, static_cast<uint32_t>(size));
  Put16(b, type);
  Put16(b, static_cast<uint16_t>(chunks));
  // The three fields fill 8 bytes; zeros make up the rest of the header, so the body starts at 16.
  b.resize(16, 0);
  Append(b, body);
  return b;
}

Bytes Frame(const std::vector<Bytes> &chunks) {
  Bytes body = Concat(chunks);
  // The size includes the header, so a frame without chunks is 16 bytes long with a count of 0.
  return RawFrame(static_cast<int32_t>(16 + body.size()), kFrameType, static_cast<int16_t>(chunks.size()), body);
}

Bytes File::Build() const {
  Bytes frameBytes = Concat(frames);
  int32_t total = static_cast<int32_t>(128 + prefix.size() + frameBytes.size());
  bool flc = header.type == kFlc;
  // A value set in the header wins over the computed one. An FLC without prefix whose first frame
  // has 1000 bytes gets 128 and 1128; an oframe1 set by hand also moves the default of oframe2.
  int32_t o1 = header.oframe1.value_or(flc ? static_cast<int32_t>(128 + prefix.size()) : 0);
  int32_t o2 = header.oframe2.value_or(flc && !frames.empty() ? o1 + static_cast<int32_t>(frames[0].size()) : 0);
  Bytes b;
  Put32(b, static_cast<uint32_t>(header.size.value_or(total)));
  Put16(b, header.type);
  Put16(b, header.frames);
  Put16(b, header.width);
  Put16(b, header.height);
  Put16(b, header.bits_a_pixel);
  Put16(b, static_cast<uint16_t>(header.flags));
  Put32(b, static_cast<uint32_t>(header.speed));
  // The fields so far take 20 bytes. The zeros up to 80 put the two frame offsets at 80 and 84,
  // and the next padding completes the 128-byte header.
  b.resize(80, 0);
  Put32(b, static_cast<uint32_t>(o1));
  Put32(b, static_cast<uint32_t>(o2));
  b.resize(128, 0);
  Append(b, prefix);
  Append(b, frameBytes);
  return b;
}

File Encode(uint16_t type, const std::vector<Picture> &pics, const std::vector<Palette> &pals) {
  // The first picture is used unconditionally below, and pals is indexed by the same numbers as
  // pics.
  if (pics.empty() || pics.size() != pals.size()) throw std::invalid_argument("one palette per picture");
  bool flc = type == kFlc;
  int16_t colorType = flc ? kColor256 : kColor64;
  File f;
  f.header.type = type;
  // This leaves out the ring frame, so f.frames ends up one longer than the header says.
  f.header.frames = static_cast<uint16_t>(pics.size());
  f.header.width = static_cast<uint16_t>(pics[0].width);
  f.header.height = static_cast<uint16_t>(pics[0].height);
  f.frames.push_back(Frame({flc ? Color256All(pals[0]) : Color64All(pals[0]), ByteRun(pics[0])}));
  auto step = [&](size_t from, size_t to) {
    std::vector<Bytes> chunks;
    // Either delta may be empty when nothing changed. It is dropped so that the frame's chunk
    // count stays right; two equal steps still give a frame, just without chunks.
    for (Bytes c : {ColorDelta(colorType, pals[from], pals[to]),
                    flc ? DeltaFlc(pics[from], pics[to]) : DeltaFli(pics[from], pics[to])})
      if (!c.empty()) chunks.push_back(c);
    return Frame(chunks);
  };
  for (size_t i = 1; i < pics.size(); ++i) f.frames.push_back(step(i - 1, i));
  // With a single picture this compares it with itself and gives an empty frame.
  f.frames.push_back(step(pics.size() - 1, 0));  // the ring frame
  return f;
}

TempFile::TempFile(const Bytes &data) {
  const char *dir = std::getenv("TMPDIR");
  // An empty TMPDIR is treated like an unset one.
  std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/kavrel-flic-XXXXXX";
  // mkstemp creates the file under a unique name and writes that name into tmpl. The descriptor is
  // not needed after that, since the stream opens the file again by its path.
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
