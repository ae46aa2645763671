// SPDX-License-Identifier: MIT
// The module's decoder over flic/play: opening, the player's order, and each
// frame copied out of the surface (bottom-up rows of eight(width) pixels, the
// colour table as BGR quads for 8 bits) as rows top first and RGB triples.
#include "decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "flic/decode/aspect.h"

namespace kavrel {

namespace {

// The decoder keeps its dirty rectangle in globals: one frame at a time.
std::mutex decoding;

}  // namespace

Decoder::~Decoder() { Close(); }

void Decoder::Close() {
  std::lock_guard<std::mutex> hold(decoding);
  Release();
}

void Decoder::Release() {
  if (open_) PlaybackClose(p_);
  open_ = false;
}

// Called with the lock held.
std::string Decoder::Opened(OpenResult r) {
  switch (r) {
    case OpenResult::ok: break;
    case OpenResult::not_animation: return "not an FLI or FLC animation";
    case OpenResult::no_surface: return "the frame surface is too large to allocate";
  }
  open_ = true;
  // eight() wraps to 0 for a width near 65535: such a surface has no columns.
  if (p_.stride < p_.width) {
    std::string why = "width " + std::to_string(p_.width) + " leaves the frame surface no columns";
    Release();
    return why;
  }
  store_ = std::make_unique<PixelStore>(p_.width, p_.height, Fli_depth_bytes(p_.depth));
  return {};
}

std::string Decoder::OpenFile(const char *name) {
  errno = 0;
  if (const char *why = CheckAnimationFile(name)) {
    // The check gives strerror for an open or read that failed, its own words otherwise.
    if (errno != 0 && std::strcmp(why, std::strerror(errno)) == 0) osError_ = errno;
    return why;
  }
  std::lock_guard<std::mutex> hold(decoding);
  return Opened(PlaybackOpen(p_, name));
}

std::string Decoder::OpenBytes(const uint8_t *data, size_t size) {
  std::lock_guard<std::mutex> hold(decoding);
  return Opened(PlaybackOpenBytes(p_, data, size));
}

int32_t Decoder::frames() const {
  int32_t n = p_.file->file_header.frame_count;
  return n > 0 ? n : 1;
}

int64_t Decoder::speedMs() const {
  const Fli_head &h = p_.file->file_header;
  return Fli_speed_ms(h.type, h.speed);
}

std::array<uint16_t, 2> Decoder::aspect() const {
  std::array<uint16_t, 2> a{};
  Fli_PixelAspect(&p_.file->file_header, &a[0], &a[1]);
  return a;
}

std::array<int32_t, 2> Decoder::shownSize() const {
  std::array<uint16_t, 2> a = aspect();
  std::array<int32_t, 2> s{};
  Fli_AspectSize(p_.width, p_.height, a[0], a[1], INT32_MAX, &s[0], &s[1]);
  return s;
}

std::string Decoder::Read(int32_t index, FrameData &out, const std::shared_ptr<const Decoder> &view) {
  std::lock_guard<std::mutex> hold(decoding);
  if (!open_) return "the animation is closed";
  if (index < next_) {
    PlaybackFirst(p_);
    next_ = 0;
    Stepped(true);
  }
  int16_t changed = 0;
  while (next_ <= index) {
    changed = PlaybackStep(p_);
    if (changed < 0) {
      Stepped(true);  // a read cut short may have written part of the frame
      failedFrame_ = PlaybackNextFrame(p_);
      return "can't read frame " + std::to_string(failedFrame_) + ": " + std::strerror(errno);
    }
    ++next_;
    Stepped(PlaybackWrotePixels(p_));
  }
  out.index = index;
  Snapshot(changed, out, view);
  return {};
}

void Decoder::Stepped(bool wrote) {
  ++step_;
  PixelStore::Area area;
  if (wrote) {
    last_.reset();
    area = {0, 0, p_.width, p_.height};
    // Each pixel write widens the dirty rectangle by its place first; where
    // the height lets it be trusted (see PlaybackWrotePixels) only its
    // pixels changed, elsewhere the whole picture counts as changed.
    if (p_.height >= 2 && p_.height <= FLI_MAX_HEIGHT && Ymin <= Ymax && Xmin <= Xmax) {
      auto clamp = [](int v, int most) { return static_cast<size_t>(std::clamp(v, 0, most)); };
      area = {clamp(Xmin, p_.width), clamp(Ymin, p_.height), clamp(Xmax + 1, p_.width), clamp(Ymax + 1, p_.height)};
    }
  }
  store_->Changed(step_, area);
}

void Decoder::Snapshot(int16_t changed, FrameData &out, const std::shared_ptr<const Decoder> &view) {
  out.paletteChanged = changed == 1;
  out.wrotePixels = PlaybackWrotePixels(p_);
  out.dirty = {Xmin, Ymin, Xmax, Ymax};
  uint16_t own = Fli_frame_delay(&p_.file->frame_header);
  out.delayMs = own != 0 ? own : std::max<int64_t>(speedMs(), 0);
  out.depth = p_.depth;
  if (p_.depth == 8) {
    const BYTE *quads = p_.block + FLI_SURFACE_HEAD_SIZE;
    for (size_t i = 0; i < 256; ++i) {
      out.rgb[i * 3] = quads[i * 4 + 2];
      out.rgb[i * 3 + 1] = quads[i * 4 + 1];
      out.rgb[i * 3 + 2] = quads[i * 4];
    }
  }
  if (view != nullptr) {
    // The top row is the last in the block: rows go back by a row's bytes.
    const size_t top = p_.height > 0 ? size_t{p_.height - 1u} * p_.rowBytes : 0;
    out.pixels = std::shared_ptr<const uint8_t[]>(view, p_.block + kPixelOffset + top);
    out.rowStep = -static_cast<ptrdiff_t>(p_.rowBytes);
    return;
  }
  if (last_ == nullptr) last_ = store_->Capture(p_, step_);
  out.pixels = last_;
  out.rowStep = static_cast<ptrdiff_t>(p_.width) * Fli_depth_bytes(p_.depth);
}

}  // namespace kavrel
