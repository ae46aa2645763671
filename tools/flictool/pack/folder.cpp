// SPDX-License-Identifier: MIT
// Reading an unpacked folder for pack: the frames, then flic.json's fields
// over sound defaults. Bad input is one line naming the file and the field.
#include "folder.h"
#include "sound/sound_folder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include <nlohmann/json.hpp>

#include "colours.h"
#include "flic/format.h"
#include "flic/write/encode_hicolour.h"
#include "hicolour_rgb.h"
#include "pngread.h"
#include "quantize.h"
#include "repeats.h"
#include "textcodes.h"

namespace {

using Json = nlohmann::json;

bool Bad(const std::string &file, const std::string &why) {
  std::fprintf(stderr, "flictool: %s: %s\n", file.c_str(), why.c_str());
  return false;
}

std::nullptr_t Fail(const std::string &file, const std::string &why) {
  Bad(file, why);
  return nullptr;
}

// The most of flic.json that is read: twice the 4.3 MB unpack writes for
// 65535 frames, room for the prefix and skipped chunks. A flat file this
// large of nothing but empty lists or objects parses into about 300 MB.
constexpr size_t kJsonMaxMiB = 8;
// The deepest nesting read; unpack's goes 5 deep (a skipped chunk, in its
// list, in a frame's entry, in frame_list, in the file's object).
constexpr int kJsonMaxDepth = 64;

// How deep the lists and objects of a JSON text nest, brackets in strings
// passed over; counting stops past `limit`.
int Depth(const std::string &text, int limit) {
  int depth = 0, most = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size() && most <= limit; ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      most = std::max(most, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return most;
}

// Reads flic.json into `j`, which stays as it is when there is no such file.
// False after one line.
bool ReadJson(const std::string &path, Json &j) {
  std::string why;
  const int fd = OpenInputFile(path, why);
  if (fd < 0) return errno == ENOENT || Bad(path, why);
  std::string text;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = std::strerror(errno);
    if (n <= 0) break;
    text.append(buf, size_t(n));
    if (text.size() > kJsonMaxMiB << 20) {
      why = "larger than pack reads (" + std::to_string(kJsonMaxMiB) + " MiB)";
      break;
    }
  }
  ::close(fd);
  if (!why.empty()) return Bad(path, why);
  if (Depth(text, kJsonMaxDepth) > kJsonMaxDepth)
    return Bad(path, "lists and objects nested more than " + std::to_string(kJsonMaxDepth) + " deep");
  j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return Bad(path, "not a JSON object");
  return true;
}

// The frame number of a name FrameName gives, or 0.
uint32_t FrameNumber(const char *name) {
  unsigned n = 0;
  int used = 0;
  if (std::sscanf(name, "frame-%u.png%n", &n, &used) != 1 || name[used] != '\0') return 0;
  return n > 0 && FrameName(n) == name ? n : 0;
}

// The folder's frames, read one at a time as the encoder asks for them.
struct Reader : FrameSource {
  Reader(const std::string &d, const PackOptions &o, FlicSource &s) : dir(d), opt(o), src(s) {}
  const std::string dir;
  const PackOptions &opt;
  FlicSource &src;
  bool quantized = false, narrowed = false;
  uint32_t count = 0, next = 1;
  IndexedFrame first, last;  // frame 1, read ahead for the size; the frame handed over last
  std::vector<uint32_t> source;  // the frame whose PNG shows each frame (repeats.h)
  uint32_t lastSource = 0;        // that of the frame handed over last

  bool Next(IndexedFrame &out) override {
    if (failed || next > count) return false;
    const uint32_t from = RepeatSource(source, next);
    if (next == 1) {
      out = std::move(first);
    } else if (from != next && from == lastSource) {
      out = last;
    } else if (!Picture(FrameName(from), &last, out)) {
      failed = true;
      return false;
    }
    lastSource = from;
    ++next;
    last = out;
    return true;
  }

  std::string Path(const std::string &leaf) const { return dir + "/" + leaf; }

  // One picture as an indexed frame of the folder's size.
  bool Picture(const std::string &leaf, const IndexedFrame *prev, IndexedFrame &out) {
    const std::string path = Path(leaf);
    PngPicture png;
    // Every picture after frame 1 must have its sides, compared on the PNG
    // header before any pixel is read.
    auto sameSides = [this](uint32_t w, uint32_t h) -> std::string {
      if (src.width == 0 || (w == src.width && h == src.height)) return {};
      return (w != src.width ? "width " + std::to_string(w) : "height " + std::to_string(h)) + ", not " +
             std::to_string(w != src.width ? src.width : src.height) + " as in " + FrameName(1);
    };
    std::string err = ReadPng(path, png, sameSides);
    if (!err.empty()) return Bad(path, err);
    if (png.width == 0 || png.height == 0) return Bad(path, "width or height 0");
    if (src.width == 0) {
      src.width = uint16_t(png.width);
      src.height = uint16_t(png.height);
    }
    if (src.depth != 8) return HiColour(path, png, out);
    if (png.indexed) {
      out.pixels.swap(png.pixels);
      out.rgb = png.rgb;
      return true;
    }
    const size_t n = size_t(png.width) * png.height;
    size_t colours = IndexColours(png.pixels.data(), n, prev, out);
    if (colours <= 256) return true;
    if (!opt.quantize)
      return Bad(path, "more than 256 colours; --quantize reduces them (and loses colours)");
    err = QuantizeRgb(png.pixels.data(), png.width, png.height, out);
    if (!err.empty()) return Bad(path, err);
    if (!quantized) std::fprintf(stderr, "flictool: %s: more than 256 colours, reduced with libimagequant\n", path.c_str());
    quantized = true;
    return true;
  }

  // A picture as hi-colour pixels (an indexed one through its colours).
  bool HiColour(const std::string &path, const PngPicture &png, IndexedFrame &out) {
    const size_t n = size_t(png.width) * png.height;
    std::vector<uint8_t> rgb;
    if (png.indexed) {
      rgb.resize(3 * n);
      for (size_t i = 0; i < n; ++i) std::memcpy(&rgb[3 * i], &png.rgb[3 * png.pixels[i]], 3);
    }
    out.pixels.resize(n * HiColourPixelBytes(src.depth));
    if (!NarrowRgb(png.indexed ? rgb.data() : png.pixels.data(), n, src.depth, out.pixels.data()) && !narrowed) {
      std::fprintf(stderr, "flictool: %s: colours cut to the %d-bit pixels of the file\n", path.c_str(), src.depth);
      narrowed = true;
    }
    return true;
  }

  bool Frames() {
    DIR *d = ::opendir(dir.c_str());
    if (d == nullptr) return Bad(dir, std::strerror(errno));
    std::set<uint32_t> numbers;
    while (dirent *e = ::readdir(d))
      if (uint32_t n = FrameNumber(e->d_name)) numbers.insert(n);
    ::closedir(d);
    if (!AddRepeats(source, dir, numbers)) return false;
    if (numbers.empty()) return Bad(Path(FrameName(1)), "missing: the folder holds no frames");
    count = *numbers.rbegin();
    for (uint32_t n = 1; n <= count; ++n)
      if (!numbers.count(n)) return Bad(Path(FrameName(n)), "missing (frames go up to " + FrameName(count) + ")");
    if (count > 65535) return Bad(Path(FrameName(count)), "more frames than an animation holds (65535)");
    return true;
  }
};

// A field of flic.json, checked for its type and range.
struct Fields {
  const Json &j;
  const std::string file;

  bool Has(const char *key) const { return j.contains(key); }

  bool Int(const char *key, int64_t lo, int64_t hi, int64_t &out) const {
    if (!Has(key)) return true;
    const Json &v = j[key];
    if (!v.is_number_integer())
      return Bad(file, std::string("field \"") + key + "\" must be a whole number");
    int64_t n = v.get<int64_t>();
    if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX)) n = INT64_MAX;
    if (n < lo || n > hi)
      return Bad(file, std::string("field \"") + key + "\" is " + std::to_string(n) + ", outside " +
                           std::to_string(lo) + " to " + std::to_string(hi));
    out = n;
    return true;
  }

  bool Hex(const char *key, uint8_t *to, size_t size) const {
    if (!Has(key)) return true;
    const Json &v = j[key];
    std::optional<std::vector<uint8_t>> b;
    if (v.is_string()) b = BytesOfHex(v.get<std::string>());
    if (!b || b->size() != size)
      return Bad(file, std::string("field \"") + key + "\" must be " + std::to_string(size) + " bytes as hex");
    std::memcpy(to, b->data(), size);
    return true;
  }
};

void Put16(uint8_t *p, int64_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void Put32(uint8_t *p, int64_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The header defaults for a folder without flic.json, then the fields that
// are the header's bytes as they are.
bool HeaderBytes(const Fields &f, FlicSource &src) {
  uint8_t *h = src.head.data();
  Put16(h + FLI_HEAD_AT_DEPTH, 8);
  Put16(h + FLI_HEAD_AT_FLAGS, src.flc ? 3 : 0);  // FLC files mark themselves finished and looped
  if (src.flc) Put16(h + FLI_HEAD_AT_ASPECTX, 1), Put16(h + FLI_HEAD_AT_ASPECTY, 1);
  int64_t v = 0;
  const struct { const char *key; size_t at, size; } ints[] = {
      {"depth", FLI_HEAD_AT_DEPTH, 2},     {"flags", FLI_HEAD_AT_FLAGS, 2},     {"created", FLI_HEAD_AT_CREATED, 4},
      {"creator", FLI_HEAD_AT_CREATOR, 4}, {"updated", FLI_HEAD_AT_UPDATED, 4}, {"updater", FLI_HEAD_AT_UPDATER, 4},
      {"aspectx", FLI_HEAD_AT_ASPECTX, 2}, {"aspecty", FLI_HEAD_AT_ASPECTY, 2}};
  for (const auto &i : ints) {
    const bool isSigned = std::strcmp(i.key, "flags") == 0;
    const int64_t lo = isSigned ? INT16_MIN : 0;
    const int64_t hi = i.size == 4 ? int64_t(UINT32_MAX) : isSigned ? INT16_MAX : UINT16_MAX;
    if (!f.Int(i.key, lo, hi, v = INT64_MIN)) return false;
    if (v != INT64_MIN) i.size == 2 ? Put16(h + i.at, v) : Put32(h + i.at, v);
  }
  return f.Hex("reserved1", h + FLI_HEAD_AT_RESERVED1, 2) && f.Hex("reserved2", h + FLI_HEAD_AT_RESERVED2, 38) &&
         f.Hex("reserved3", h + FLI_HEAD_AT_RESERVED3, 40);
}

// The "type" values and the file types they name.
const struct {
  const char *name;
  uint16_t type;
} kTypes[] = {{"FLC", FLC_TYPE}, {"FLI", FLI_TYPE}, {"hi-colour", FLC_HICOLOR_TYPE}, {"hi-colour-15", FLC_HI15_TYPE}};

// "type": the type the folder was unpacked from, left empty where
// flic.json gives none. An FLC output takes a hi-colour type, and with it
// the pixels' depth from the type and the header's depth.
bool TypeField(const Fields &f, std::string &type, FlicSource &src) {
  if (f.Has("type")) {
    const Json &v = f.j["type"];
    for (const auto &t : kTypes)
      if (v.is_string() && v == t.name) type = t.name, src.type = src.flc && t.type != FLI_TYPE ? t.type : 0;
    if (type.empty())
      return Bad(f.file, "field \"type\" must be \"FLC\", \"FLI\", \"hi-colour\" or \"hi-colour-15\"");
  }
  const uint16_t depth = Fli_le16(src.head.data() + FLI_HEAD_AT_DEPTH);
  const uint16_t written = src.type != 0 ? src.type : src.flc ? FLC_TYPE : FLI_TYPE;
  src.depth = Fli_file_depth(written, depth);
  if (src.depth == 0) return Bad(f.file, "field \"depth\" is " + std::to_string(depth) + ", which a " + type + " file does not play");
  return true;
}

// Whether the output counts its speed as the file `type` did: FLI's 1/70 s,
// or the ms of the others.
bool SameUnit(const std::string &type, const FlicSource &src) {
  return type.empty() ? false : (type == "FLI") == !src.flc;
}

// The speed in the output's unit: --speed, else the file's own when the
// type stays, else speed_ms converted; without any of them about 70 ms.
bool SpeedField(const Fields &f, const PackOptions &opt, const std::string &type, FlicSource &src) {
  if (f.Has("speed_ms") && !f.j["speed_ms"].is_number())
    return Bad(f.file, "field \"speed_ms\" must be a number");
  int64_t v = 0;
  if (!f.Int("speed", INT32_MIN, INT32_MAX, v = INT64_MIN)) return false;
  int64_t speed = src.flc ? 70 : 5;
  auto fromMs = [&](double ms) { return std::llround(Fli_ms_speed(src.flc, ms)); };
  if (opt.speedMs >= 0) speed = fromMs(opt.speedMs);
  else if (v != INT64_MIN && SameUnit(type, src)) speed = v;
  else if (f.Has("speed_ms")) speed = fromMs(f.j["speed_ms"].get<double>());
  else if (v != INT64_MIN) speed = v;
  if (speed < INT32_MIN || speed > INT32_MAX) return Bad(f.file, "field \"speed_ms\" is out of range");
  Put32(src.head.data() + FLI_HEAD_AT_SPEED, speed);
  return true;
}

// What else the file had that the frames do not show: the FLC prefix area,
// the palette chunk kind and the ring frame.
bool KeptFields(const Fields &f, const std::string &type, FlicSource &src) {
  if (f.Has("prefix") && src.flc) {
    std::optional<std::vector<uint8_t>> b;
    if (f.j["prefix"].is_string()) b = BytesOfBase64(f.j["prefix"].get<std::string>());
    if (!b) return Bad(f.file, "field \"prefix\" must be base64");
    src.prefix = *b;
  }
  if (f.Has("palette_chunk")) {
    const Json &v = f.j["palette_chunk"];
    if (!v.is_string() || (v != "COLOR_256" && v != "COLOR_64"))
      return Bad(f.file, "field \"palette_chunk\" must be \"COLOR_256\" or \"COLOR_64\"");
    // Kept while the type stays: FLC to FLI takes FLI's own COLOR_64.
    if (SameUnit(type, src)) src.paletteType = v == "COLOR_256" ? FLI_COLOR_256 : FLI_COLOR_64;
  }
  if (f.Has("ring_frame")) {
    if (!f.j["ring_frame"].is_boolean()) return Bad(f.file, "field \"ring_frame\" must be true or false");
    src.ring = f.j["ring_frame"].get<bool>();
  }
  return true;
}

// The header's fields and what else flic.json keeps, each checked in turn.
bool HeaderFields(const Fields &f, const PackOptions &opt, FlicSource &src) {
  std::string type;
  return HeaderBytes(f, src) && TypeField(f, type, src) && SpeedField(f, opt, type, src) && KeptFields(f, type, src);
}

// frame_list: each frame's delay and the chunks to keep.
bool FrameFields(const Fields &f, uint32_t count, FlicSource &src) {
  if (!f.Has("frame_list")) return true;
  const Json &list = f.j["frame_list"];
  if (!list.is_array()) return Bad(f.file, "field \"frame_list\" must be a list");
  if (list.size() != count)
    return Bad(f.file, "field \"frame_list\" has " + std::to_string(list.size()) + " entries for " +
                           std::to_string(count) + " frames");
  src.extras.resize(count);
  for (uint32_t k = 0; k < count; ++k) {
    const std::string at = "frame_list[" + std::to_string(k) + "]";
    if (!list[k].is_object()) return Bad(f.file, "field \"" + at + "\" must be an object");
    Fields e{list[k], f.file};
    int64_t v = INT64_MIN;
    if (!e.Int("delay", 0, UINT16_MAX, v)) return false;
    if (v != INT64_MIN) src.extras[k].delay = uint16_t(v);
    if (e.Has("palette_changed") && !list[k]["palette_changed"].is_boolean())
      return Bad(f.file, "field \"" + at + ".palette_changed\" must be true or false");
    if (!e.Has("skipped")) continue;
    const Json &sk = list[k]["skipped"];
    if (!sk.is_array()) return Bad(f.file, "field \"" + at + ".skipped\" must be a list");
    for (const Json &c : sk) {
      const std::string where = at + ".skipped";
      if (!c.is_object()) return Bad(f.file, "field \"" + where + "\" must hold objects");
      Fields cf{c, f.file};
      KeptChunk kept;
      int64_t pos = 0, type = INT64_MIN;
      if (!cf.Int("at", 0, 32767, pos) || !cf.Int("type", INT16_MIN, INT16_MAX, type)) return false;
      if (type == INT64_MIN) return Bad(f.file, "field \"" + where + ".type\" is missing");
      if (ChunkDrawn(int16_t(type), src.depth))
        return Bad(f.file, "frame " + std::to_string(k + 1) + ": field \"" + where + "\" holds a chunk of type " +
                               std::to_string(type) + ", which the player decodes; only chunks it skips are kept");
      std::optional<std::vector<uint8_t>> b;
      if (c.contains("data") && c["data"].is_string()) b = BytesOfBase64(c["data"].get<std::string>());
      if (!b) return Bad(f.file, "field \"" + where + ".data\" must be base64");
      kept.at = uint32_t(pos);
      kept.type = int16_t(type);
      kept.data = std::move(*b);
      src.extras[k].kept.push_back(std::move(kept));
    }
  }
  return true;
}

}  // namespace

bool ChunkDrawn(int16_t type, int depth) {
  switch (type) {
    case FLI_BLACK: case FLI_BYTE_RUN: case FLI_COPY: case FLC_DELTA: return true;
    case FLI_COLOR_256: case FLI_COLOR_64: case FLI_DELTA: return depth == 8;
    case DTA_BRUN: case DTA_COPY: case DTA_LC: return depth != 8;
    default: return false;
  }
}

std::string FrameName(uint32_t n) {
  char leaf[32];
  std::snprintf(leaf, sizeof leaf, "frame-%04u.png", n);
  return leaf;
}

std::string FolderLeftover(const std::string &dir) {
  DIR *d = ::opendir(dir.c_str());
  if (d == nullptr) return {};
  std::string found;
  while (dirent *e = ::readdir(d)) {
    const char *n = e->d_name;
    const size_t digits = std::strncmp(n, "frame-", 6) == 0 ? std::strspn(n + 6, "0123456789") : 0;
    if ((digits > 0 && std::strcmp(n + 6 + digits, ".png") == 0) || std::strcmp(n, kJsonName) == 0 ||
        std::strcmp(e->d_name, kRingName) == 0 || std::strcmp(n, kSoundName) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

std::unique_ptr<FrameSource> ReadFolder(const std::string &dir, const PackOptions &opt, FlicSource &src) {
  src = FlicSource{};
  src.flc = !opt.fli;
  auto reader = std::make_unique<Reader>(dir, opt, src);
  Reader &r = *reader;
  Json j = Json::object();
  const std::string jsonPath = r.Path(kJsonName);
  if (!ReadJson(jsonPath, j)) return nullptr;
  if (!ReadRepeats(j, jsonPath, r.source) || !r.Frames()) return nullptr;
  const uint32_t count = r.count;
  Fields f{j, jsonPath};
  int64_t frames = INT64_MIN;
  if (!f.Int("frames", 0, 65535, frames)) return nullptr;
  if (frames != INT64_MIN && uint32_t(frames > 0 ? frames : 1) != count) {
    if (frames > count) return Fail(r.Path(FrameName(count + 1)), "missing (flic.json: frames " + std::to_string(frames) + ")");
    return Fail(jsonPath, "field \"frames\" is " + std::to_string(frames) + " but the folder holds " +
                             std::to_string(count) + " frames");
  }
  if (!HeaderFields(f, opt, src) || !FrameFields(f, count, src)) return nullptr;
  if (!r.Picture(FrameName(1), nullptr, r.first)) return nullptr;
  // Bounded work: at most 2^32 pixels in all, 65535 frames of 320 x 200.
  if (uint64_t(src.width) * src.height * count > (uint64_t(1) << 32))
    return Fail(dir, std::to_string(count) + " frames of " + std::to_string(src.width) + " x " +
                        std::to_string(src.height) + " are more than pack takes (2^32 pixels in all)");
  for (const char *side : {"width", "height"}) {
    int64_t v = INT64_MIN;
    if (!f.Int(side, 1, side[0] == 'w' ? kMaxWidth : kMaxHeight, v)) return nullptr;
    if (v != INT64_MIN && v != (side[0] == 'w' ? src.width : src.height))
      return Fail(jsonPath, std::string("field \"") + side + "\" is " + std::to_string(v) + " but " + FrameName(1) +
                               " is " + std::to_string(side[0] == 'w' ? src.width : src.height));
  }
  struct stat ring;
  if (::stat(r.Path(kRingName).c_str(), &ring) == 0 || errno != ENOENT) {
    src.ringOwn = true;
    if (!r.Picture(kRingName, &r.first, src.ringFrame)) return nullptr;
  }
  return reader;
}
