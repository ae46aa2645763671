// SPDX-License-Identifier: MIT
// flictool webp: frames 1 to N as a lossless animated WebP that loops
// forever, through libwebp's animation encoder, which stores each frame as
// what changed against the canvas. Frames that look the same as the one
// before are folded into it.
#include <webp/encode.h>
#include <webp/mux.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "output/output.h"
#include "sequence.h"

namespace {

constexpr int kMaxSide = 16383;           // WebP's largest canvas side
// libwebp's animation encoder holds about 30 bytes a canvas pixel (its
// canvases, the frame candidates it weighs): larger pictures are refused so
// that a conversion stays within about 150 MB.
constexpr int64_t kMaxPixels = 2048 * 2048;
constexpr int64_t kMaxDurationMs = 0xFFFFFF;  // a frame's duration is 24 bits
const char kSaid[] = "a read error, said already";

// How hard libwebp works on a frame, by the pixels of the rectangle that
// changed: above 1024 x 1024 it gets libwebp's quickest lossless level (0),
// so that the work stays bounded by the picture's size.
//
// Below that the default is the effort of the format's own tool (method 4,
// quality 75, each frame stored the encoder's first way). --best is the
// thorough search: frames of at most 16384 changed pixels at libwebp's most
// thorough lossless level (9), larger ones at level 6, and every way to
// store each frame tried (minimize_size). It makes files of small changes a
// few per cent smaller in 14 to 115 times the time.
struct Effort {
  bool best = false;
  WebPConfig small, medium, large;

  bool Init(bool thorough) {
    best = thorough;
    if (!WebPConfigInit(&small) || !WebPConfigInit(&medium) || !WebPConfigInit(&large)) return false;
    if (best && !(WebPConfigLosslessPreset(&small, 9) && WebPConfigLosslessPreset(&medium, 6))) return false;
    if (!best) small.lossless = medium.lossless = 1;  // method and quality stay at their defaults
    return WebPConfigLosslessPreset(&large, 0);
  }
  const WebPConfig &For(int64_t pixels) const {
    if (pixels > 1024 * 1024) return large;
    return pixels <= 16384 ? small : medium;
  }
};

// The picture as opaque ARGB pixels.
void FillPicture(const Picture8 &pic, WebPPicture &out) {
  if (!pic.truecolour.empty()) {  // a hi-colour file's frame, exactly
    for (int y = 0; y < out.height; ++y) {
      const uint8_t *row = &pic.truecolour[3 * static_cast<size_t>(y) * out.width];
      uint32_t *argb = out.argb + static_cast<size_t>(y) * out.argb_stride;
      for (int x = 0; x < out.width; ++x, row += 3)
        argb[x] = 0xFF000000u | uint32_t{row[0]} << 16 | uint32_t{row[1]} << 8 | row[2];
    }
    return;
  }
  uint32_t colours[256];
  for (int i = 0; i < 256; ++i) {
    colours[i] = 0xFF000000u | uint32_t{pic.rgb[3 * i]} << 16 | uint32_t{pic.rgb[3 * i + 1]} << 8 |
                 pic.rgb[3 * i + 2];
  }
  for (int y = 0; y < out.height; ++y) {
    const uint8_t *row = &pic.pixels[static_cast<size_t>(y) * out.width];
    uint32_t *argb = out.argb + static_cast<size_t>(y) * out.argb_stride;
    for (int x = 0; x < out.width; ++x) argb[x] = colours[row[x]];
  }
}

// The longest time one frame may show: what a frame's duration holds, and
// short enough that the timestamps of all frames fit libwebp's int.
int64_t LongestFrameMs(uint32_t frames) {
  const int64_t by_total = (INT_MAX - 1) / (int64_t{frames} + 1);
  return by_total < kMaxDurationMs ? by_total : kMaxDurationMs;
}

void SayCut(const char *name, FrameDelay d, int64_t longest) {
  ProgressClear();
  std::fprintf(stderr, "flictool: %s: frames show for %lld ms; WebP stores %lld ms at most here, so they are cut to that\n",
               name, static_cast<long long>(d.num / d.den), static_cast<long long>(longest));
}

// Frames the encoder is not given run into the next one it is: where such
// a run would outlast a frame's 24-bit duration, the picture is given again
// (the encoder joins it to the one before, splitting the time).
bool AddPicture(WebPAnimEncoder *enc, WebPPicture &pic, int64_t at, const WebPConfig &config,
                std::string &why) {
  if (WebPAnimEncoderAdd(enc, &pic, static_cast<int>(at), &config)) return true;
  why = WebPAnimEncoderGetError(enc);  // the encoder owns the text: copy it while it lives
  return false;
}

// Encodes the whole animation into `data`. Returns "", or what went wrong.
std::string EncodeWebp(Sequence &s, const Effort &effort, int64_t longest, WebPData &data) {
  WebPAnimEncoderOptions opts;
  if (!WebPAnimEncoderOptionsInit(&opts)) return "this libwebp does not match its headers";
  opts.anim_params.loop_count = 0;
  opts.allow_mixed = 0;  // lossless throughout
  opts.minimize_size = effort.best;
  WebPAnimEncoder *enc = WebPAnimEncoderNew(s.p.width, s.p.height, &opts);
  WebPPicture pic;
  WebPPictureInit(&pic);
  pic.use_argb = 1;
  pic.width = s.p.width;
  pic.height = s.p.height;
  if (enc == nullptr || !WebPPictureAlloc(&pic)) {
    WebPAnimEncoderDelete(enc);
    return "out of memory";
  }
  std::string why;
  Picture8 prev, cur;
  TickClock clock;
  Rows rows;
  int64_t start = 0, added = 0;  // ms: the time now, and when the last picture given starts
  const WebPConfig *last = nullptr;
  bool said_cut = false;
  for (bool first = true; why.empty() && SequenceNext(s, cur, rows); first = false) {
    if (s.delay.num > longest * s.delay.den) {  // a frame's own delay past the longest
      if (!said_cut) SayCut(s.name.c_str(), s.delay, longest);
      said_cut = true;
      s.delay.num = longest * s.delay.den;
    }
    const Rect r = first ? Rect{0, 0, pic.width, pic.height} : ChangedRect(prev, cur, pic.width, rows);
    if (r.width > 0) {
      FillPicture(cur, pic);
      last = &effort.For(int64_t{r.width} * r.height);
      if (AddPicture(enc, pic, start, *last, why)) added = start;
      CatchUp(prev, cur, pic.width, rows);
    } else if (start + s.delay.num / s.delay.den + 1 - added > kMaxDurationMs) {
      if (AddPicture(enc, pic, start, *last, why)) added = start;  // pic still holds the picture
    }
    start += NextTicks(clock, s.delay, 1);
  }
  if (why.empty() && s.failed) why = kSaid;
  if (why.empty() && (!WebPAnimEncoderAdd(enc, nullptr, static_cast<int>(start), nullptr) ||
                      !WebPAnimEncoderAssemble(enc, &data)))
    why = WebPAnimEncoderGetError(enc);
  WebPPictureFree(&pic);
  WebPAnimEncoderDelete(enc);
  return why;
}

}  // namespace

int CmdWebp(int argc, char **argv) {
  const bool best = argc > 0 && std::strcmp(argv[0], "--best") == 0;
  if (best) --argc, ++argv;
  if (argc != 2) return UsageError("webp takes [--best] FILE OUT.webp");
  Sequence s;
  if (!SequenceOpen(s, argv[0])) return 1;
  SaySoundLeftOut(s, "WebP");
  if (s.p.width > kMaxSide || s.p.height > kMaxSide) {
    std::fprintf(stderr, "flictool: %s: %ux%u is larger than WebP allows (%d a side)\n", argv[0],
                 s.p.width, s.p.height, kMaxSide);
    SequenceClose(s);
    return 1;
  }
  if (int64_t{s.p.width} * s.p.height > kMaxPixels) {
    std::fprintf(stderr, "flictool: %s: %ux%u is more than flictool webp converts (%lld pixels at most)\n",
                 argv[0], s.p.width, s.p.height, static_cast<long long>(kMaxPixels));
    SequenceClose(s);
    return 1;
  }
  Effort effort;
  if (!effort.Init(best)) {
    std::fprintf(stderr, "flictool: %s: this libwebp does not match its headers\n", argv[1]);
    SequenceClose(s);
    return 1;
  }
  const int64_t longest = LongestFrameMs(s.count);
  if (s.speed.num > longest * s.speed.den) {
    SayCut(argv[0], s.speed, longest);
    s.speed = FrameDelay{longest, 1};
  }
  OutputFile out;
  if (!OutputOpen(out, argv[1], argv[0])) {
    SequenceClose(s);
    return out.status;
  }
  s.task = "webp";
  WebPData data;
  WebPDataInit(&data);
  const std::string why = EncodeWebp(s, effort, longest, data);
  SequenceClose(s);
  bool ok = why.empty();
  if (!ok) {
    if (why != kSaid) std::fprintf(stderr, "flictool: %s: cannot encode the WebP: %s\n", argv[1], why.c_str());
    OutputDiscard(out);
  } else {
    ok = OutputCommit(out, data.bytes, data.size);
  }
  WebPDataClear(&data);
  return ok ? 0 : 1;
}
