// SPDX-License-Identifier: MIT
// flictool check on one file: the header, the frame walk in the player's
// order, the chunk walk of each frame, and the ring frame played and
// compared with frame 1.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "check_walk.h"
#include "check_window.h"
#include "flic/decode/fli.h"
#include "flic/decode/frame_bound.h"
#include "flic/decode/short_head.h"
#include "flic/decode/sound.h"
#include "picture.h"
#include "flic/play/playback.h"

namespace k = check_kind;

std::string Printf(const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

void Findings::Add(uint32_t frame, int64_t offset, const char *kind, std::string detail, int64_t evidence) {
  if (evidence < offset) evidence = offset;
  if (evidence >= size_ && std::strcmp(kind, k::kTruncated) != 0) return;
  if (report_.problems.size() >= kMaxProblems) {
    ++dropped_;
    return;
  }
  report_.problems.push_back({frame, offset, kind, std::move(detail)});
}

void Findings::Skipped(int16_t type, uint32_t frame, int64_t offset) {
  if (offset >= size_) return;
  SkipCount &c = skipped_[type];
  if (c.count++ == 0) c.frame = frame, c.offset = offset;
}

void Findings::Finish() {
  for (const auto &[type, c] : skipped_) {
    std::string name =
        type == FLI_PSTAMP ? Printf("type 18 (postage stamp)") : Printf("type %u", static_cast<uint16_t>(type));
    report_.notes.push_back(Printf("chunk %s is skipped by the player: %u chunk%s, the first in frame %u at offset %lld",
                                   name.c_str(), c.count, c.count == 1 ? "" : "s", c.frame,
                                   static_cast<long long>(c.offset)));
  }
  report_.unlisted = dropped_;
  if (dropped_ > 0) report_.notes.push_back(Printf("%zu more problems are not listed", dropped_));
}

Geometry Geometry::Of(uint16_t width, uint16_t height, int depth) {
  Geometry g;
  g.pixelBytes = Fli_depth_bytes(depth);
  g.width = width;
  g.height = height;
  int16_t sw = static_cast<int16_t>(eight(width)), sh = static_cast<int16_t>(height);
  g.surfW = sw > 0 ? sw : 0;
  g.surfH = sh > 0 ? sh : 0;
  g.picW = g.surfW > 0 ? width : 0;
  g.picH = g.surfH;
  return g;
}

namespace {

// A 32-bit field of the file as it is stored, unsigned, and the signed value
// the player takes it for when that differs.
std::string Field32(int32_t v) {
  const unsigned long u = static_cast<uint32_t>(v);
  return v < 0 ? Printf("%lu (read as %ld)", u, static_cast<long>(v)) : Printf("%lu", u);
}

// Playing more than this many bytes of pixel work to compare the ring frame
// is not worth it: such a file gets a note instead.
constexpr int64_t kPlayBudget = int64_t{1} << 31;

// The chunks of one frame body, walked as Fli_process_frame walks them.
// Returns the pixel work of decoding them.
int64_t CheckChunks(const uint8_t *body, int32_t len, int64_t bodyAt, const Fli_frame &frameHead,
                    uint32_t frame, const Geometry &g, Findings &f) {
  int64_t work = len;
  int32_t cur = 0;
  for (int16_t i = 0; i < frameHead.chunks; ++i) {
    const int64_t at = bodyAt + cur;
    if (len - cur < FLI_CHUNK_HEAD_SIZE) {
      if (cur == len)
        f.Add(frame, at, k::kChunkCount,
              Printf("the frame declares %d chunks, its body holds %d", frameHead.chunks, i));
      else
        f.Add(frame, at, k::kChunkSize, Printf("chunk %d's header runs past the end of its frame", i + 1),
              bodyAt + len - 1);
      break;
    }
    Fli_chunk c;
    std::memcpy(&c, body + cur, sizeof c);
    if (c.size < FLI_CHUNK_HEAD_SIZE) {
      f.Add(frame, at, k::kChunkSize,
            Printf("chunk %d (type %u) has size %s, below 6: the player reads no further chunk of the frame",
                   i + 1, static_cast<uint16_t>(c.type), Field32(c.size).c_str()),
            at + FLI_CHUNK_AT_SIZE + 3);
      break;
    }
    ChunkSite site;
    site.frame = frame;
    site.offset = at;
    site.payload = body + cur + FLI_CHUNK_HEAD_SIZE;
    site.cut = c.size > len - cur;
    int32_t next = site.cut ? len : cur + c.size;
    site.end = body + next;
    if (site.cut)
      f.Add(frame, at, k::kChunkSize,
            Printf("chunk %d (type %u, size %ld) runs %lld bytes past the end of its frame", i + 1,
                   static_cast<uint16_t>(c.type),
                   static_cast<long>(c.size), static_cast<long long>(c.size) - (len - cur)),
            at + FLI_CHUNK_AT_SIZE + 3);
    int64_t w = CheckChunkPayload(c.type, site, g, f);
    if (w < 0)
      f.Skipped(c.type, frame, at);
    else
      work += w;
    if (site.cut) break;  // the frame ends with it
    cur = next;
  }
  return work;
}

// Plays frames 1 to N + 1 in step with the walk, each frame right after the
// walk has looked at it, from the same window on the file, and compares the
// picture and colours after the last with those after frame 1.
class RingPlay {
 public:
  // Opens the play on the window while it holds the file's first bytes.
  explicit RingPlay(const FileWindow &w) : w_(w) {
    open_ = PlaybackOpenBytes(p_, w.data(), w.length());
    playing_ = open_ == OpenResult::ok;
    if (playing_) pos_ = p_.pos;
  }
  ~RingPlay() {
    if (playing_) PlaybackClose(p_);
  }
  RingPlay(const RingPlay &) = delete;
  RingPlay &operator=(const RingPlay &) = delete;

  // Plays the frame the walk has just looked at, whose bytes the window
  // holds; once playing is over the budget it stops for good.
  void Step(const std::string &path, bool withinBudget) {
    if (!playing_) return;
    if (!withinBudget) {
      PlaybackClose(p_);
      playing_ = false;
      return;
    }
    if (pos_ < w_.start()) {  // out of step with the walk: never read before the window
      PlaybackClose(p_);
      playing_ = false;
      lost_ = true;
      return;
    }
    p_.map = w_.data();
    p_.mapSize = w_.length();
    p_.pos = pos_ - w_.start();
    // The bytes are in memory already, so no step can fail to read; should
    // one, the worker ends with status 1, which the parent reports.
    if (PlaybackStep(p_) < 0) {
      PlaybackReadError(p_, path.c_str(), errno);
      std::exit(1);
    }
    pos_ = p_.pos + w_.start();
    if (++steps_ > 1) return;
    // Only the columns the surface has: any others read 0 after every
    // frame, so they never differ.
    const size_t cols = SurfaceColumns(p_) * SurfacePixelBytes(p_);
    first_.reset(new uint8_t[cols * p_.height + 1]);
    for (uint32_t y = 0; y < p_.height; ++y)
      std::memcpy(first_.get() + y * cols, SurfaceRowBytes(p_, static_cast<uint16_t>(y)), cols);
    firstPal_ = SurfacePalette(p_);
  }

  // After frame `ring`, the last, has been played: the finding or note.
  void Compare(uint32_t ring, int64_t ringAt, CheckReport &r, Findings &f) {
    if (open_ != OpenResult::ok) {
      r.notes.push_back(open_ == OpenResult::no_surface
                            ? "the ring frame is not compared: the frame surface is too large to allocate"
                            : "the ring frame is not compared: the file could not be opened again to play it");
      return;
    }
    if (lost_) r.notes.push_back("the ring frame is not compared: the play lost its place in the file");
    if (!playing_ || steps_ != ring) return;
    const std::vector<uint8_t> pal = SurfacePalette(p_);
    // Row by row against frame 1's picture, so that the common case copies
    // no second picture.
    const size_t b = SurfacePixelBytes(p_), cols = SurfaceColumns(p_);
    size_t pixels = 0, firstCol = 0, firstLine = 0, entries = 0;
    for (uint32_t y = 0; cols > 0 && y < p_.height; ++y) {
      const uint8_t *now = SurfaceRowBytes(p_, static_cast<uint16_t>(y)), *was = first_.get() + y * cols * b;
      if (std::memcmp(now, was, cols * b) == 0) continue;
      for (size_t x = 0; x < cols; ++x)
        if (std::memcmp(now + x * b, was + x * b, b) != 0 && pixels++ == 0) firstCol = x, firstLine = y;
    }
    for (size_t i = 0; i < 256; ++i) entries += std::memcmp(&pal[3 * i], &firstPal_[3 * i], 3) != 0;
    if (pixels == 0 && entries == 0) return;
    std::string what;
    if (pixels > 0)
      what = Printf("%zu pixels differ from frame 1's, the first at column %zu, line %zu", pixels, firstCol,
                    firstLine);
    if (entries > 0) what += Printf("%s%zu palette entries differ from frame 1's", pixels ? "; " : "", entries);
    f.Add(ring, ringAt, k::kRingFrame, "the ring frame does not bring back frame 1: " + what);
  }

 private:
  const FileWindow &w_;
  Playback p_;
  OpenResult open_ = OpenResult::not_animation;
  bool playing_ = false;
  bool lost_ = false;
  int64_t pos_ = 0;  // where the play reads next, in the file
  uint32_t steps_ = 0;
  std::unique_ptr<uint8_t[]> first_;  // frame 1's picture
  std::vector<uint8_t> firstPal_;
};

// The header's own checks. Returns the offset at which the player reads
// frame 1, or -1 when the file ends inside the header.
int64_t CheckHeader(const Fli_head &h, int64_t size, bool sound, CheckReport &r, Findings &f) {
  r.header = true;
  r.flc = h.type != FLI_TYPE;  // hi-colour files are framed as FLC files are
  r.depth = Fli_file_depth(h.type, h.bits_a_pixel);
  r.width = h.width;
  r.height = h.height;
  r.frames = h.frame_count;
  if (static_cast<uint32_t>(h.size) != size)
    f.Add(0, 0, k::kFileSize,
          Printf("the header gives the file size as %lu, the file has %lld bytes",
                 static_cast<unsigned long>(static_cast<uint32_t>(h.size)),
                 static_cast<long long>(size)));
  if (Fli_is_short_head(reinterpret_cast<const uint8_t *>(&h))) {
    r.notes.push_back("a 12-byte header: frame 1 at offset 12, 5/70 s a frame, COLOR_256 components of 0 to 63");
    return FLI_SHORT_HEAD_SIZE;
  }
  if (size < FLI_HEAD_SIZE) {
    f.Add(1, 0, k::kTruncated, Printf("truncated at frame 1: the file ends inside its 128-byte header, at %lld",
                                      static_cast<long long>(size)));
    return -1;
  }
  int64_t at = FLI_HEAD_SIZE;
  if (sound) return at;  // the readers start at the first sound chunk
  if (r.flc && h.oframe1 >= 0) at = h.oframe1;  // a failed seek stays after the header
  if (r.flc && h.oframe1 < FLI_HEAD_SIZE)
    f.Add(0, FLI_HEAD_AT_OFRAME1, k::kFrameOffset,
          Printf("the first frame's offset %s lies %s the file header; the player reads frame 1 at %lld",
                 Field32(h.oframe1).c_str(), h.oframe1 < 0 ? "before" : "inside", static_cast<long long>(at)));
  else if (r.flc && h.oframe1 > FLI_HEAD_SIZE && h.oframe1 <= size)
    r.notes.push_back(Printf("bytes 128 to %ld before the first frame are not read", static_cast<long>(h.oframe1) - 1));
  return at;
}

// The walk over the frames, so far.
struct Walk {
  FileWindow &file;
  Findings &f;
  const int64_t size;
  const Geometry g;
  int64_t at;                 // where the next frame's header is
  int64_t from;               // where the sound chunks before it start (at when there are none)
  bool sound = false;         // sound chunks stand at frame positions
  uint16_t rate = 0;          // the first sound chunk's
  int64_t work = 0;           // the pixel work of playing the frames walked
  int64_t ringAt = 0;         // where the ring frame's header is
  bool whole = true;          // no frame walked runs past the end of the file
  std::vector<uint8_t> tail;  // the last frame's body when the file ends inside it

  Walk(FileWindow &window, Findings &findings, const Fli_head &h, int64_t frame1)
      : file(window), f(findings), size(window.size()), g(Geometry::Of(h.width, h.height, Fli_file_depth(h.type, h.bits_a_pixel))),
        at(frame1), from(frame1) {}
  // The bytes [at, at + n), with those from `from` on kept in the window for
  // the play, which reads the sound chunks before the frame too.
  const uint8_t *Need(size_t n) {
    const uint8_t *b = file.Need(from, size_t(at - from) + n);
    return b == nullptr ? nullptr : b + (at - from);
  }
};

enum class Next { frame, stop, read_failed };

// The most bytes of sound chunks before a frame that the window keeps for the
// play; past that the play may lose its place, and says so in a note.
constexpr int64_t kSoundKept = int64_t{4} << 20;

// The sound chunks before frame n, stepped over as the readers step over
// them: each one's bounds and rate checked. False when a read fails.
bool CheckSoundChunks(Walk &w, uint32_t n) {
  for (;;) {
    if (w.at + FLI_FRAME_HEAD_SIZE > w.size) return true;
    if (w.at - w.from > kSoundKept) w.from = w.at;
    const uint8_t *h = w.Need(FLI_FRAME_HEAD_SIZE);
    if (h == nullptr) return false;
    if (Fli_le16(h + FLI_FRAME_AT_TYPE) != FLI_SOUND_TYPE) return true;
    const uint32_t count = Fli_le32(h);
    const uint16_t rate = Fli_le16(h + FLI_FRAME_AT_PAD);
    if (w.at == FLI_HEAD_SIZE) w.rate = rate;
    const int64_t end = w.at + FLI_SOUND_HEAD_SIZE + int64_t{count};
    if (end > w.size)
      w.f.Add(n, w.at, k::kSound,
              Printf("the sound chunk of %lu samples before frame %u runs %lld bytes past the end of the file",
                     static_cast<unsigned long>(count), n, static_cast<long long>(end - w.size)));
    else if (count > FLI_SOUND_MAX_SAMPLES)
      w.f.Add(n, w.at, k::kSound,
              Printf("the sound chunk of %lu samples before frame %u is longer than the player keeps (%u): it "
                     "is not played", static_cast<unsigned long>(count), n, FLI_SOUND_MAX_SAMPLES));
    if (rate == 0 && w.at == FLI_HEAD_SIZE)
      w.f.Add(n, w.at + FLI_FRAME_AT_PAD, k::kSound, "the sound's rate is 0: the file's sound is not played");
    else if (rate != w.rate)
      w.f.Add(n, w.at + FLI_FRAME_AT_PAD, k::kSound,
              Printf("the sound chunk before frame %u has the rate %u, the file's is %u: it plays at %u", n, rate,
                     w.rate, w.rate));
    w.at = end < w.size ? end : w.size;
  }
}

// The bytes of frame n's body that the player decodes (flic/decode/frame_bound.h),
// with zeros past the end of the file (a copy in w.tail, and the walk no
// longer whole). nullptr when a read fails.
const uint8_t *FrameBody(Walk &w, uint32_t n, const Fli_frame &frameHead, int32_t *len) {
  const int64_t body = frameHead.size - FLI_FRAME_HEAD_SIZE, bodyAt = w.at + FLI_FRAME_HEAD_SIZE;
  *len = Fli_body_bytes(w.g.width, w.g.height, static_cast<int32_t>(body), w.size - bodyAt, w.g.pixelBytes);
  if (body > *len && w.at + frameHead.size <= w.size)
    w.f.Add(n, w.at, k::kFrameSize,
            Printf("the frame body of %lld bytes is longer than the player's frame buffer (%lld bytes for a %ux%u "
                   "picture): only its first %ld are decoded",
                   static_cast<long long>(body), static_cast<long long>(Fli_frame_bound(w.g.width, w.g.height, w.g.pixelBytes)),
                   w.g.width, w.g.height, static_cast<long>(*len)));
  const uint8_t *bytes = w.Need(FLI_FRAME_HEAD_SIZE + static_cast<size_t>(*len));
  if (bytes == nullptr) return nullptr;
  bytes += FLI_FRAME_HEAD_SIZE;
  if (w.at + frameHead.size > w.size) {
    w.f.Add(n, w.at, k::kTruncated,
            Printf("truncated at frame %u: the frame's %ld bytes from %lld run %lld byte%s past the end of the file",
                   n, static_cast<long>(frameHead.size), static_cast<long long>(w.at),
                   static_cast<long long>(w.at + frameHead.size - w.size), w.at + frameHead.size - w.size == 1 ? "" : "s"));
    w.whole = false;
    w.tail.assign(static_cast<size_t>(*len), 0);
    int64_t have = w.size - bodyAt < *len ? w.size - bodyAt : *len;
    std::memcpy(w.tail.data(), bytes, static_cast<size_t>(have));
    bytes = w.tail.data();
  }
  return bytes;
}

// Frame n of `last` (the ring frame) at w.at: its header's checks and its
// chunks'; on Next::frame the walk stands at the frame after it, which the
// player reads next. Next::stop: the file ends inside this frame.
Next CheckFrame(Walk &w, uint32_t n, uint32_t last) {
  w.from = w.at;
  if (w.sound && !CheckSoundChunks(w, n)) return Next::read_failed;
  if (w.at + FLI_FRAME_HEAD_SIZE > w.size) {
    w.f.Add(n, w.at < w.size ? w.at : w.size, k::kTruncated,
            w.at >= w.size ? Printf("truncated at frame %u: the file ends at %lld, before frame %u of %u", n,
                                    static_cast<long long>(w.size), n, last)
                           : Printf("truncated at frame %u: the file ends inside the frame's header, at %lld", n,
                                    static_cast<long long>(w.size)));
    w.whole = false;
    return Next::stop;
  }
  const uint8_t *frame = w.Need(sizeof(Fli_frame));
  if (frame == nullptr) return Next::read_failed;
  Fli_frame frameHead;
  std::memcpy(&frameHead, frame, sizeof frameHead);
  if (n == last) w.ringAt = w.at;
  if (frameHead.type != FLI_FRAME_TYPE)
    w.f.Add(n, w.at, k::kFrameType, Printf("frame type 0x%04x, not 0x%04X", frameHead.type, FLI_FRAME_TYPE));
  if (frameHead.size < FLI_FRAME_HEAD_SIZE) {
    w.f.Add(n, w.at, k::kFrameSize,
            Printf("frame size %s is below 16: the player reads an empty frame", Field32(frameHead.size).c_str()));
    w.work += 64;
    w.at += FLI_FRAME_HEAD_SIZE;
    return Next::frame;
  }
  int32_t len = 0;
  const uint8_t *bytes = FrameBody(w, n, frameHead, &len);
  if (bytes == nullptr) return Next::read_failed;
  int64_t work = CheckChunks(bytes, len, w.at + FLI_FRAME_HEAD_SIZE, frameHead, n, w.g, w.f);
  w.work += work + 64;
  if (!w.whole) return Next::stop;
  w.at += frameHead.size;
  return Next::frame;
}

// Frames 1 to N + 1 in the player's order, then the ring frame played.
// Returns early, with what it found so far, when a read fails (file.error()).
void CheckAnimation(const std::string &path, FileWindow &file, CheckReport &r) {
  const int64_t size = file.size();
  Findings f(r, size);
  const uint8_t *head = file.Need(0, sizeof(Fli_head));
  if (head == nullptr) return;
  Fli_head h{};  // bytes past the end read as 0, as the decoder reads them
  std::memcpy(&h, head, size < int64_t{sizeof h} ? static_cast<size_t>(size) : sizeof h);
  // From the start, so that the window still holds the header for the play.
  const uint8_t *start = file.Need(0, FLI_HEAD_SIZE + FLI_FRAME_HEAD_SIZE);
  if (start == nullptr) return;
  const bool sound = size >= FLI_HEAD_SIZE + FLI_FRAME_HEAD_SIZE && !Fli_is_short_head(start) &&
                     Fli_le16(start + FLI_HEAD_SIZE + FLI_FRAME_AT_TYPE) == FLI_SOUND_TYPE;
  const int64_t at = CheckHeader(h, size, sound, r, f);
  if (at < 0) return f.Finish();
  Walk w(file, f, h, at);
  w.sound = sound;
  // A file the window holds whole is played after the walk, once the walk
  // has said whether it is worth playing; a larger one is played in step
  // with the walk, while its frames are in the window, and the play stops
  // when it runs over the budget.
  const bool inStep = size > static_cast<int64_t>(file.length());
  std::optional<RingPlay> play;
  if (inStep) play.emplace(file);
  auto step = [&] {
    if (play) play->Step(path, w.work <= kPlayBudget);
  };
  const uint32_t last = h.frame_count + 1u;  // the ring frame
  for (uint32_t n = 1; n <= last; ++n) {
    const Next next = CheckFrame(w, n, last);
    if (next == Next::read_failed) return;
    if (next == Next::stop) break;
    step();
  }
  if (w.whole && w.at < size)
    r.notes.push_back(Printf("%lld bytes after frame %u are not played", static_cast<long long>(size - w.at), last));
  if (w.whole && w.work > kPlayBudget)
    r.notes.push_back(Printf("the ring frame is not compared: playing the file would take about %lld GB of pixel work",
                             static_cast<long long>(w.work >> 30)));
  else if (w.whole) {
    if (!inStep) {
      play.emplace(file);
      for (uint32_t n = 1; n <= last; ++n) step();
    }
    play->Compare(last, w.ringAt, r, f);
  }
  f.Finish();
}

}  // namespace

CheckReport CheckFile(const std::string &path) { return CheckFile(path, FileWindow::kBytes); }

CheckReport CheckFile(const std::string &path, size_t windowBytes) {
  CheckReport r;
  r.file = path;
  FileWindow file(path, windowBytes);
  const int64_t size = file.size();
  const uint8_t *head = file.Need(0, FLI_HEAD_AT_DEPTH + 2);
  if (head == nullptr) {
    r.problems.push_back({0, -1, k::kUnreadable, file.error()});
    return r;
  }
  uint16_t type = size >= FLI_HEAD_AT_TYPE + 2 ? Fli_le16(head + FLI_HEAD_AT_TYPE) : 0;
  const uint16_t depth = size >= FLI_HEAD_AT_DEPTH + 2 ? Fli_le16(head + FLI_HEAD_AT_DEPTH) : 0;
  if ((type == FLC_HICOLOR_TYPE || type == FLC_HI15_TYPE) && Fli_file_depth(type, depth) == 0) {
    r.problems.push_back({0, FLI_HEAD_AT_DEPTH, k::kNotAnimation,
                          Printf("header type 0x%04x of depth %u: a hi-colour animation of a depth that does not play",
                                 type, depth)});
    return r;
  }
  if (Fli_file_depth(type, depth) == 0) {
    r.problems.push_back(
        {0, size >= FLI_HEAD_AT_TYPE + 2 ? FLI_HEAD_AT_TYPE : -1, k::kNotAnimation,
         size < FLI_HEAD_AT_TYPE + 2 ? Printf("%lld bytes: too short for an FLI or FLC header", static_cast<long long>(size))
                  : Printf("header type 0x%04x: not an FLI (0x%04X) or FLC (0x%04X) animation", type, FLI_TYPE, FLC_TYPE)});
    return r;
  }
  CheckAnimation(path, file, r);
  if (!file.error().empty()) {  // a read failed part way: that is the report
    r = CheckReport{};
    r.file = path;
    r.problems.push_back({0, -1, k::kUnreadable, file.error()});
  }
  return r;
}
