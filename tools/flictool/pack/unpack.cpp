// SPDX-License-Identifier: MIT
// flictool unpack FILE DIR: every frame as an indexed PNG (an RGB one in a
// hi-colour file), and flic.json with what else a game may rely on: the
// header's fields, the FLC prefix area, each frame's delay, palette change
// and the chunks the decoder skips. A frame that shows the picture and
// colours of the frame before gets no PNG: its entry names the PNG that
// shows it ("same_as").
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/check.h"
#include "commands.h"
#include "folder.h"
#include "frame_files.h"
#include "picture.h"
#include "flic/play/playback.h"
#include "sound/sound_folder.h"
#include "textcodes.h"

namespace {

using Json = nlohmann::ordered_json;

// The name flic.json gives a file type.
const char *TypeName(uint16_t type) {
  switch (type) {
    case FLI_TYPE: return "FLI";
    case FLC_HICOLOR_TYPE: return "hi-colour";
    case FLC_HI15_TYPE: return "hi-colour-15";
    default: return "FLC";
  }
}

// The header's fields, read from its bytes (the record is packed).
Json HeaderJson(const uint8_t *raw) {
  const bool flc = Fli_le16(raw + FLI_HEAD_AT_TYPE) != FLI_TYPE;  // speed in ms
  const int32_t speed = int32_t(Fli_le32(raw + FLI_HEAD_AT_SPEED));
  Json j;
  j["type"] = TypeName(Fli_le16(raw + FLI_HEAD_AT_TYPE));
  j["size"] = int32_t(Fli_le32(raw + FLI_HEAD_AT_SIZE));
  j["frames"] = Fli_le16(raw + FLI_HEAD_AT_FRAMES);
  j["width"] = Fli_le16(raw + FLI_HEAD_AT_WIDTH);
  j["height"] = Fli_le16(raw + FLI_HEAD_AT_HEIGHT);
  j["depth"] = Fli_le16(raw + FLI_HEAD_AT_DEPTH);
  j["flags"] = int16_t(Fli_le16(raw + FLI_HEAD_AT_FLAGS));
  j["speed"] = speed;
  const Fli_ms ms = Fli_speed_exact_ms(FLI_TYPE, speed);
  if (flc) j["speed_ms"] = speed;
  else j["speed_ms"] = double(ms.num) / double(ms.den);
  j["created"] = Fli_le32(raw + FLI_HEAD_AT_CREATED);
  j["creator"] = Fli_le32(raw + FLI_HEAD_AT_CREATOR);
  j["updated"] = Fli_le32(raw + FLI_HEAD_AT_UPDATED);
  j["updater"] = Fli_le32(raw + FLI_HEAD_AT_UPDATER);
  j["aspectx"] = Fli_le16(raw + FLI_HEAD_AT_ASPECTX);
  j["aspecty"] = Fli_le16(raw + FLI_HEAD_AT_ASPECTY);
  j["reserved1"] = HexOf(raw + FLI_HEAD_AT_RESERVED1, 2);
  j["reserved2"] = HexOf(raw + FLI_HEAD_AT_RESERVED2, 38);
  j["reserved3"] = HexOf(raw + FLI_HEAD_AT_RESERVED3, 40);
  return j;
}

// The FLC bytes between the header and oframe1, as far as the file has them.
std::vector<uint8_t> Prefix(const char *name, int32_t oframe1) {
  std::vector<uint8_t> bytes;
  if (oframe1 <= FLI_HEAD_SIZE) return bytes;
  std::ifstream in(name, std::ios::binary);
  in.seekg(FLI_HEAD_SIZE);
  bytes.resize(size_t(oframe1 - FLI_HEAD_SIZE));
  in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(size_t(in.gcount()));
  return bytes;
}

// The chunks of the frame just read that the decoder passed over, walked as
// the decoder walks them; `palette` takes the type of the file's first
// palette chunk (one it reads: a hi-colour file's are passed over).
Json SkippedChunks(const Fli_file &f, int depth, int16_t &palette) {
  Json list = Json::array();
  const int32_t len = f.frame_header.size > f.frame_len ? f.frame_len : f.frame_header.size;
  const BYTE *cur = f.frame_buffer, *const end = f.frame_buffer + (len > 0 ? len : 0);
  for (int16_t i = 0; i < f.frame_header.chunks && end - cur >= FLI_CHUNK_HEAD_SIZE; ++i) {
    Fli_chunk c;
    std::memcpy(&c, cur, sizeof c);
    if (c.size < FLI_CHUNK_HEAD_SIZE) break;
    const BYTE *next = c.size < end - cur ? cur + c.size : end;
    if (!ChunkDrawn(c.type, depth))
      list.push_back({{"at", int{i}}, {"type", int{c.type}}, {"data", Base64Of(cur + FLI_CHUNK_HEAD_SIZE, size_t(next - cur - FLI_CHUNK_HEAD_SIZE))}});
    else if (palette == 0 && (c.type == FLI_COLOR_256 || c.type == FLI_COLOR_64))
      palette = c.type;
    cur = next;
  }
  return list;
}

// The bytes of a row the picture shows (Unpack saw to it that stride >= width).
size_t RowBytes(const Playback &p) { return size_t(p.width) * SurfacePixelBytes(p); }

// The colour table of an 8-bit surface; a hi-colour one has none (all 0).
std::vector<uint8_t> Colours(const Playback &p) {
  return p.depth == 8 ? SurfacePalette(p) : std::vector<uint8_t>(768, 0);
}

bool SameFrame(const Playback &p, const std::vector<uint8_t> &pixels, const std::vector<uint8_t> &rgb) {
  const size_t n = RowBytes(p);
  for (uint16_t y = 0; y < p.height; ++y)
    if (std::memcmp(SurfaceRowBytes(p, y), &pixels[size_t(y) * n], n) != 0) return false;
  return Colours(p) == rgb;
}

// The pixels a run looks at, at most: the whole picture of each frame that
// writes a pixel (compared with the frame before) or gets a PNG; a frame
// that changes nothing costs nothing. 65535 frames of 320 x 200 fit.
constexpr uint64_t kMaxPixels = uint64_t(1) << 32;

// Brings `shown`, the picture of the frame before, up to the surface after a
// frame; false when no index changed. Only the rows the frame can have
// written are compared: every pixel write widens Ymin and Ymax by its row.
// Above 32767 rows the decoder's 16-bit rows say nothing certain: all rows.
bool CatchUp(const Playback &p, bool first, std::vector<uint8_t> &shown) {
  int top = 0, bottom = p.height - 1;
  const size_t n = RowBytes(p);
  if (first) shown.assign(n * p.height, 0);
  else if (!PlaybackWrotePixels(p)) return false;
  else if (p.height <= 32767) top = Ymin < 0 ? 0 : Ymin, bottom = Ymax >= p.height ? p.height - 1 : Ymax;
  bool changed = first;
  for (int y = top; y <= bottom; ++y) {
    const uint8_t *row = SurfaceRowBytes(p, uint16_t(y));
    uint8_t *to = &shown[size_t(y) * n];
    if (std::memcmp(row, to, n) == 0) continue;
    std::memcpy(to, row, n);
    changed = true;
  }
  return changed;
}

// Counts a picture's pixels against kMaxPixels; false after one line when
// they would pass it.
bool Afford(const Playback &p, const char *name, const char *what, uint64_t &looked) {
  looked += uint64_t(p.width) * p.height;
  if (looked <= kMaxPixels) return true;
  std::fprintf(stderr,
               "flictool: %s: %s changes the picture too: more than unpack takes (2^32 pixels in all, %u x %u for "
               "each frame that writes pixels or colours); nothing kept\n", name, what, p.width, p.height);
  return false;
}

// Removes the PNGs this run wrote, after it gave up.
void RemovePngs(int folder, const std::vector<uint32_t> &written) {
  for (uint32_t n : written) ::unlinkat(folder, FrameName(n).c_str(), 0);
}

// A new file in the folder; never written through a name that exists (a
// symlink or file planted there).
std::FILE *Create(int folder, const char *leaf) {
  int fd = ::openat(folder, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  std::FILE *f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
  if (f == nullptr && fd >= 0) ::close(fd);
  return f;
}

// Writes the picture to `f` (null: it could not be created) and closes it.
bool Png(const Playback &p, std::FILE *f, const std::string &path) {
  std::string err = f == nullptr ? std::strerror(errno) : WritePng(p, f);
  if (f != nullptr && std::fclose(f) != 0 && err.empty()) err = std::strerror(errno);
  if (err.empty()) return true;
  std::fprintf(stderr, "flictool: %s: %s\n", path.c_str(), err.c_str());
  return false;
}

// One unpack under way: the file played, the folder it writes, and what it
// has written and seen so far.
struct Unpacking {
  const char *name;
  const std::string &dir;
  int folder;
  Playback &p;
  Json list = Json::array();                   // frame_list
  std::vector<uint8_t> rgb;                    // the colours of the frame before
  std::vector<uint8_t> shown;                  // the picture as it stands, caught up
  std::vector<uint8_t> firstPixels, firstRgb;  // frame 1's picture and colours
  std::vector<uint32_t> written;               // the frames with a PNG of their own
  uint64_t looked = 0;                         // pixels afforded so far
  int16_t palette = 0;                         // the palette chunk kind the file uses

  Unpacking(const char *file, const std::string &out, int outFolder, Playback &play)
      : name(file), dir(out), folder(outFolder), p(play), rgb(768, 0) {}

  // Plays frame n, writes its PNG unless it repeats the frame before, and
  // adds its entry to the list. False after a line on stderr.
  bool Frame(uint32_t n) {
    if (PlaybackStep(p) < 0) {
      PlaybackReadError(p, name, errno);
      return false;
    }
    // A frame that writes pixels costs its picture before they are compared,
    // one that changes colours only when it gets its PNG.
    const std::string frame = "frame " + std::to_string(n);
    const bool writes = n == 1 || PlaybackWrotePixels(p);
    bool afford = !writes || Afford(p, name, frame.c_str(), looked);
    std::vector<uint8_t> now = Colours(p);
    const bool repeat = afford && !CatchUp(p, n == 1, shown) && now == rgb;
    if (afford && !repeat && !writes) afford = Afford(p, name, frame.c_str(), looked);
    if (!afford) {
      RemovePngs(folder, written);
      return false;
    }
    if (!repeat) {
      if (!Png(p, FrameFileCreate(folder, n), dir + "/" + FrameName(n))) return false;
      written.push_back(n);
    }
    Json f;
    f["delay"] = Fli_frame_delay(&p.file->frame_header);
    f["palette_changed"] = now != rgb;
    if (repeat) f["same_as"] = written.back();
    Json skipped = SkippedChunks(*p.file, p.depth, palette);
    if (!skipped.empty()) f["skipped"] = skipped;
    list.push_back(f);
    rgb = now;
    if (n == 1) firstPixels = shown, firstRgb = now;
    return true;
  }

  // Plays the ring frame and writes its PNG where it does not bring back
  // frame 1. False after a line on stderr.
  bool Ring() {
    if (PlaybackStep(p) < 0) {
      PlaybackReadError(p, name, errno);
      return false;
    }
    if (!SameFrame(p, firstPixels, firstRgb) &&
        (!Afford(p, name, "the ring frame", looked) || !Png(p, Create(folder, kRingName), dir + "/" + kRingName))) {
      if (looked > kMaxPixels) RemovePngs(folder, written);
      return false;
    }
    return true;
  }
};

// flic.json in the folder. False after a line on stderr.
bool WriteJson(int folder, const std::string &dir, const Json &j) {
  const std::string json = dir + "/" + kJsonName, text = j.dump(2) + "\n";
  std::FILE *f = Create(folder, kJsonName);
  const bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int why = f == nullptr || !ok ? errno : 0;
  if ((f != nullptr && std::fclose(f) != 0) || !ok) {
    std::fprintf(stderr, "flictool: %s: %s\n", json.c_str(), std::strerror(why ? why : errno));
    return false;
  }
  return true;
}

int Unpack(const char *name, const std::string &dir, int folder, Playback &p) {
  const Fli_head &h = p.file->file_header;
  if (p.width == 0 || p.height == 0 || p.stride < p.width) {
    std::fprintf(stderr, "flictool: %s: a picture of %u x %u cannot be unpacked\n", name, p.width, p.height);
    return 1;
  }
  Json j = HeaderJson(reinterpret_cast<const uint8_t *>(&h));
  Json sound;
  uint32_t framesInFile = 0;  // with sound: the frames at frame positions
  if (!UnpackSound(name, folder, dir, sound, &framesInFile)) return 1;
  if (h.type != FLI_TYPE && sound.empty()) {  // a file with sound has its first chunk there
    std::vector<uint8_t> prefix = Prefix(name, h.oframe1);
    j["prefix"] = Base64Of(prefix.data(), prefix.size());
  }
  const uint32_t frames = h.frame_count > 0 ? h.frame_count : 1;
  Unpacking u(name, dir, folder, p);
  for (uint32_t n = 1; n <= frames; ++n)
    if (!u.Frame(n)) return 1;
  // A ring frame is there when the file goes on after the last frame.
  struct stat st;
  const bool ring = sound.empty() ? ::fstat(p.file->fh, &st) == 0 && _dos_tell(p.file->fh) < st.st_size
                                  : framesInFile > frames;
  // The palette chunk kind the file uses, kept where it is not the format's own.
  if (u.palette != 0) j["palette_chunk"] = u.palette == FLI_COLOR_256 ? "COLOR_256" : "COLOR_64";
  j["ring_frame"] = ring;
  if (!sound.empty()) j["sound"] = sound["sound"];
  if (ring && !u.Ring()) return 1;
  j["frame_list"] = u.list;
  return WriteJson(folder, dir, j) ? 0 : 1;
}

}  // namespace

int CmdUnpack(int argc, char **argv) {
  if (argc != 2) return UsageError("unpack takes FILE DIR");
  const char *name = argv[0];
  const char *why = CheckAnimationFile(name);
  Playback p;
  if (why == nullptr) {
    switch (PlaybackOpen(p, name, FrameReads::dos)) {  // the body stays in the frame buffer
      case OpenResult::ok: break;
      case OpenResult::not_animation: why = "not an FLI or FLC animation"; break;
      case OpenResult::no_surface: why = "the frame surface is too large to allocate"; break;
    }
  }
  if (why != nullptr) {
    std::fprintf(stderr, "flictool: %s: %s\n", name, why);
    return 1;
  }
  // The folder is made if missing; one with frames in it already is refused.
  const std::string dir = argv[1];
  int folder = -1;
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "flictool: %s: %s\n", dir.c_str(), std::strerror(errno));
  } else if ((folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
    std::fprintf(stderr, "flictool: %s: %s\n", dir.c_str(), std::strerror(errno));
  } else if (std::string left = FolderLeftover(dir); !left.empty()) {
    std::fprintf(stderr, "flictool: %s: holds %s already; unpack into a new or empty folder\n", dir.c_str(),
                 left.c_str());
    ::close(folder);
    folder = -1;
  }
  int rc = folder < 0 ? 1 : Unpack(name, dir, folder, p);
  if (folder >= 0) ::close(folder);
  PlaybackClose(p);
  if (rc != 0) return rc;
  CheckReport report = CheckFile(name);
  if (!report.ok()) {
    // The first damaged frame, or the file as a whole when no frame is.
    const CheckProblem *first = &report.problems.front();
    for (const CheckProblem &q : report.problems)
      if (q.frame > 0) {
        first = &q;
        break;
      }
    std::string where = first->frame > 0 ? "frame " + std::to_string(first->frame) : std::string("the file");
    std::fprintf(stderr, "flictool: %s: damaged at %s (%s); %s holds what the decoder plays\n", name,
                 where.c_str(), first->detail.c_str(), argv[1]);
  }
  return 0;
}
