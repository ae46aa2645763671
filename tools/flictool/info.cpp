// SPDX-License-Identifier: MIT
// flictool info [--json]: what a file is (its kind, depth, ids, dates and
// aspect), then every frame found by walking the frame headers from the
// first frame to the end of the file, and a census of its chunk types.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "flic/decode/short_head.h"
#include "sound/info_sound.h"

namespace {

// Reads n bytes at `at`; false with errno set on a read error, or to 0 when
// the file ends first (it was cut meanwhile).
bool ReadAt(int fd, void *buf, size_t n, int64_t at) {
  auto *p = static_cast<char *>(buf);
  while (n > 0) {
    ssize_t got = ::pread(fd, p, n, at);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) errno = 0;
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
    at += got;
  }
  return true;
}

// Says on stderr that the read at `at` failed (errno 0: the file ended).
void ReadFailed(const char *name, int64_t at) {
  std::fflush(stdout);  // what was read stays before the line
  std::fprintf(stderr, "flictool: %s: can't read offset %lld: %s\n", name, static_cast<long long>(at),
               errno != 0 ? std::strerror(errno) : "the file ended while it was read");
}

struct Census {
  uint32_t count = 0;
  int64_t bytes = 0;  // the chunks' sizes, each cut at the end of its frame's body
};

// What the walk found.
struct Walked {
  long frames = 0;
  std::vector<uint16_t> delays;  // each frame header's delay word
  std::map<int16_t, Census> chunks;
  int64_t rest = 0;  // bytes after the last frame
};

// The chunks of the body [start, end) as "NAME(type) size, ...", stopping at
// a chunk header that does not fit or a size below 6, as the decoder does;
// each counted in the census. False on a read error, said on stderr.
bool ChunkList(const char *name, int fd, int64_t start, int64_t end, int16_t count, std::string &out,
               std::map<int16_t, Census> &census) {
  out.clear();
  int64_t at = start;
  int found = 0;
  for (; found < count && at + FLI_CHUNK_HEAD_SIZE <= end; ++found) {
    Fli_chunk c;
    if (!ReadAt(fd, &c, sizeof c, at)) {
      ReadFailed(name, at);
      return false;
    }
    char item[64];
    std::snprintf(item, sizeof item, "%s%s(%d) %ld", found ? ", " : ": ", Fli_chunk_name(c.type),
                  c.type, static_cast<long>(c.size));
    out += item;
    Census &n = census[c.type];
    ++n.count;
    n.bytes += c.size < FLI_CHUNK_HEAD_SIZE ? FLI_CHUNK_HEAD_SIZE : c.size < end - at ? c.size : end - at;
    if (c.size < FLI_CHUNK_HEAD_SIZE) {
      ++found;
      break;
    }
    at += c.size;
  }
  if (found < count) out += " (" + std::to_string(count - found) + " more not in the body)";
  return true;
}

// Walks the frames from `at`, stepping over the sound chunks of a file with
// `sound`; with `print`, a line for each. Every step moves on by at least a
// frame header, so the walk ends. False after a read error, said on stderr.
bool WalkFrames(const char *name, int fd, int64_t at, int64_t file_size, bool sound, bool print, Walked &w) {
  while (at >= 0 && at + FLI_FRAME_HEAD_SIZE <= file_size) {
    Fli_frame f{};
    std::string chunks;
    bool read = ReadAt(fd, &f, sizeof f, at);
    if (!read) ReadFailed(name, at);
    if (read && sound && InfoSoundChunk(f, at, print)) continue;
    const int64_t end = at + f.size;
    if (read && f.size >= FLI_FRAME_HEAD_SIZE)
      read = ChunkList(name, fd, at + FLI_FRAME_HEAD_SIZE, end < file_size ? end : file_size, f.chunks, chunks,
                       w.chunks);
    if (!read) return false;
    ++w.frames;
    if (f.size >= FLI_FRAME_HEAD_SIZE) {
      if (end > file_size) chunks += " (frame runs past the end of the file)";
    } else {
      chunks = " (size below 16: an empty frame)";
    }
    // A frame's own delay (the word at offset 8) only where it is set.
    const uint16_t delay = Fli_frame_delay(&f);
    w.delays.push_back(delay);
    const std::string own = delay != 0 ? " delay " + std::to_string(delay) + " ms" : "";
    if (print)
      std::printf("frame %ld offset %lld size %ld type 0x%04x chunks %d%s%s\n", w.frames,
                  static_cast<long long>(at), static_cast<long>(f.size), f.type, f.chunks, own.c_str(),
                  chunks.c_str());
    at += f.size > FLI_FRAME_HEAD_SIZE ? f.size : FLI_FRAME_HEAD_SIZE;
  }
  w.rest = at >= 0 && at < file_size ? file_size - at : 0;
  return true;
}

// What the header says the file is.
struct Kind {
  bool shortHead = false;  // a 12-byte header (flic/decode/short_head.h)
  bool sound = false;      // a sound chunk stands right after the header
  int depth = 8;           // bits a pixel as the file is played; 0: no decoder path
  int64_t first = FLI_HEAD_SIZE;  // where frame 1 is

  // "FLI", "FLC", "hi-colour" or "12-byte header".
  const char *Name(uint16_t type) const {
    if (shortHead) return "12-byte header";
    if (depth != 8) return "hi-colour";
    return type == FLI_TYPE ? "FLI" : "FLC";
  }
  // The plain line's words: the name, the depth of a hi-colour file, sound.
  std::string Words(const Fli_head &h) const {
    std::string s = Name(h.type);
    if (depth != 8) s += depth != 0 ? ", " + std::to_string(depth) + "-bit" : ", depth " + std::to_string(h.bits_a_pixel) + " (not played)";
    if (sound) s += ", sound-carrying";
    return s;
  }
};

Kind KindOf(const Fli_head &h, int fd, int64_t file_size) {
  Kind k;
  k.shortHead = Fli_is_short_head(reinterpret_cast<const uint8_t *>(&h));
  k.depth = k.shortHead ? 8 : Fli_file_depth(h.type, h.bits_a_pixel);
  if (k.shortHead) k.first = FLI_SHORT_HEAD_SIZE;
  else if (h.type != FLI_TYPE) k.first = h.oframe1;
  // A sound chunk right after the header, where such files start.
  uint8_t after[FLI_FRAME_HEAD_SIZE];
  k.sound = !k.shortHead && FLI_HEAD_SIZE + FLI_FRAME_HEAD_SIZE <= file_size &&
            ReadAt(fd, after, sizeof after, FLI_HEAD_SIZE) && Fli_le16(after + FLI_FRAME_AT_TYPE) == FLI_SOUND_TYPE;
  if (k.sound) k.first = FLI_HEAD_SIZE;  // the decoder reads on from there, whatever oframe1 says
  return k;
}

std::string Hex32(const uint8_t *p) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%08x", Fli_le32(p));
  return s;
}

void PrintHead(const Fli_head &h, const Kind &k) {
  const bool fli = h.type == FLI_TYPE || k.shortHead;
  std::printf("type 0x%04x %s\nframes %u\nwidth %u\nheight %u\n", h.type, h.type == FLI_TYPE ? "FLI" : "FLC",
              h.frame_count, h.width, h.height);
  if (k.shortHead) {
    std::printf("kind %s: frame 1 at offset %d, speed %d (1/70 s)\n", k.Words(h).c_str(), FLI_SHORT_HEAD_SIZE,
                FLI_SHORT_HEAD_SPEED);
    return;  // nothing more is stored
  }
  std::printf("speed %ld\noframe1 %ld\n", static_cast<long>(h.speed), static_cast<long>(h.oframe1));
  if (!fli && !k.sound && h.oframe1 > FLI_HEAD_SIZE)  // a file with sound has its first chunk there
    std::printf("prefix offset %d size %ld (not read)\n", FLI_HEAD_SIZE, static_cast<long>(h.oframe1) - FLI_HEAD_SIZE);
  std::printf("kind %s\ndepth %u\ncreator %s\nupdater %s\ncreated %s\nupdated %s\naspect %u:%u\n",
              k.Words(h).c_str(), h.bits_a_pixel, Hex32(h.creator).c_str(), Hex32(h.updator).c_str(),
              Hex32(h.created).c_str(), Hex32(h.updated).c_str(), h.aspectx, h.aspecty);
}

void PrintCensus(const Walked &w) {
  for (const auto &[type, n] : w.chunks)
    std::printf("chunks %s(%d) count %u bytes %lld\n", Fli_chunk_name(type), type, n.count,
                static_cast<long long>(n.bytes));
}

nlohmann::ordered_json InfoJson(const Fli_head &h, const Kind &k, const Walked &w, const InfoSound *sound) {
  nlohmann::ordered_json j;
  j["kind"] = k.Name(h.type);
  j["sound"] = k.sound;
  if (sound != nullptr) {  // the text's sound lines
    j["sound_rate"] = sound->rate;
    j["sound_samples_a_chunk"] = sound->samplesAChunk;
    j["sound_chunks"] = sound->chunks;
    j["sound_samples"] = sound->samples;
  }
  j["type"] = h.type;
  j["depth"] = k.depth;
  j["frames"] = h.frame_count;
  j["width"] = h.width;
  j["height"] = h.height;
  j["first_frame"] = k.first;
  if (!k.shortHead) {  // the fields past the first 12 bytes, as stored
    j["bits_a_pixel"] = h.bits_a_pixel;
    j["speed"] = h.speed;
    j["creator"] = Fli_le32(h.creator);
    j["updater"] = Fli_le32(h.updator);
    j["created"] = Fli_le32(h.created);
    j["updated"] = Fli_le32(h.updated);
    j["aspect"] = {h.aspectx, h.aspecty};
  } else {
    j["speed"] = FLI_SHORT_HEAD_SPEED;
  }
  bool anyDelay = false;
  for (uint16_t d : w.delays) anyDelay |= d != 0;
  if (anyDelay) j["delays"] = w.delays;
  j["frames_found"] = w.frames;
  j["bytes_after"] = w.rest;
  nlohmann::ordered_json census = nlohmann::ordered_json::array();
  for (const auto &[type, n] : w.chunks)
    census.push_back({{"type", type}, {"name", Fli_chunk_name(type)}, {"count", n.count}, {"bytes", n.bytes}});
  j["chunks"] = census;
  return j;
}

// Opens NAME for info: a regular file (a FIFO refused at once) with a header
// of a type the decoder knows. -1 after a line on stderr.
int OpenFile(const char *name, Fli_head &h, int64_t &size) {
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  const char *why = fd < 0 || ::fstat(fd, &st) != 0 ? std::strerror(errno)
                    : !S_ISREG(st.st_mode)           ? "not a regular file"
                                                     : nullptr;
  if (why == nullptr) {
    size = st.st_size;
    h = Fli_head{};  // a header cut short by the end of the file reads as zeros
    if (!ReadAt(fd, &h, static_cast<size_t>(size < FLI_HEAD_SIZE ? size : FLI_HEAD_SIZE), 0)) {
      ReadFailed(name, 0);
      ::close(fd);
      return -1;
    }
    const uint16_t t = h.type;
    if (t != FLI_TYPE && t != FLC_TYPE && t != FLC_HICOLOR_TYPE && t != FLC_HI15_TYPE)
      why = "not an FLI or FLC animation";
  }
  if (why == nullptr) return fd;
  std::fprintf(stderr, "flictool: %s: %s\n", name, why);
  if (fd >= 0) ::close(fd);
  return -1;
}

}  // namespace

int CmdInfo(int argc, char **argv) {
  const bool json = argc > 0 && std::strcmp(argv[0], "--json") == 0;
  if (argc != 1 + json) return UsageError("info takes [--json] FILE");
  const char *name = argv[json];
  Fli_head h;
  int64_t file_size = 0;
  const int fd = OpenFile(name, h, file_size);
  if (fd < 0) return 1;
  const Kind k = KindOf(h, fd, file_size);
  if (!json) PrintHead(h, k);
  InfoSound sound;
  const bool hasSound = k.sound && ReadInfoSound(fd, file_size, &sound);
  if (!json && hasSound) PrintInfoSound(sound);
  Walked w;
  const bool read = WalkFrames(name, fd, k.first, file_size, k.sound, !json, w);
  ::close(fd);
  if (!read) return 1;
  if (json) {
    std::printf("%s\n", InfoJson(h, k, w, hasSound ? &sound : nullptr).dump(2).c_str());
    return 0;
  }
  std::printf("%ld frames in the file, %lld bytes after the last\n", w.frames, static_cast<long long>(w.rest));
  PrintCensus(w);
  return 0;
}
