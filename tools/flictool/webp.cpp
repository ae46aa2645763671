// flictool webp: frames 1 to N as a lossless animated WebP that loops
// forever, through libwebp's animation encoder, which stores each frame as
// what changed against the canvas, trying the ways to do so that it knows.
// Frames that look the same as the one before are folded into it.
#include <webp/encode.h>
#include <webp/mux.h>

#include <climits>
#include <cstdio>
#include <vector>

#include "commands.h"
#include "output.h"
#include "sequence.h"

namespace {

constexpr int kMaxSide = 16383;  // WebP's largest canvas side

// Frames that change at most this many pixels are encoded with libwebp's most
// thorough lossless search (level 9), larger ones at its default (level 6),
// and the encoder tries every way it knows to store each frame
// (minimize_size). Together they are what makes files of small changes
// small, and they are slow: a.fli becomes 34,796 bytes in 4.2 s, against
// 47,236 (larger than its GIF) in 0.1 s at level 6 without minimize_size;
// fli320.fli 221,958 bytes in 28 s against 224,308 in 0.3 s. Small files are
// what the command is for.
constexpr int64_t kThoroughPixels = 16384;

// The picture as opaque ARGB pixels.
void FillPicture(const Picture8 &pic, WebPPicture &out) {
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

// Encodes the whole animation into `data`. Returns nullptr, or what went wrong.
const char *EncodeWebp(Sequence &s, WebPData &data) {
  WebPAnimEncoderOptions opts;
  WebPConfig quick, thorough;
  if (!WebPAnimEncoderOptionsInit(&opts) || !WebPConfigInit(&quick) ||
      !WebPConfigLosslessPreset(&quick, 6) || !WebPConfigInit(&thorough) ||
      !WebPConfigLosslessPreset(&thorough, 9))
    return "this libwebp does not match its headers";
  opts.anim_params.loop_count = 0;
  opts.allow_mixed = 0;    // lossless throughout
  opts.minimize_size = 1;  // try every way to store a frame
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
  const char *why = nullptr;
  Picture8 prev, cur;
  TickClock clock;
  int64_t start = 0;  // ms
  for (bool first = true; why == nullptr && SequenceNext(s, cur); first = false) {
    const Rect r = first ? Rect{0, 0, pic.width, pic.height} : ChangedRect(prev, cur, pic.width, pic.height);
    if (r.width > 0) {
      FillPicture(cur, pic);
      const WebPConfig &config = int64_t{r.width} * r.height <= kThoroughPixels ? thorough : quick;
      if (!WebPAnimEncoderAdd(enc, &pic, static_cast<int>(start), &config))
        why = WebPAnimEncoderGetError(enc);
      prev.pixels.swap(cur.pixels);
      prev.rgb.swap(cur.rgb);
    }
    start += NextTicks(clock, s.delay, 1);
    if (start > INT_MAX) why = "the animation runs too long for WebP";
  }
  if (why == nullptr && (!WebPAnimEncoderAdd(enc, nullptr, static_cast<int>(start), nullptr) ||
                         !WebPAnimEncoderAssemble(enc, &data)))
    why = WebPAnimEncoderGetError(enc);
  WebPPictureFree(&pic);
  WebPAnimEncoderDelete(enc);
  return why;
}

}  // namespace

int CmdWebp(int argc, char **argv) {
  if (argc != 2) return UsageError("webp takes FILE OUT.webp");
  Sequence s;
  if (!SequenceOpen(s, argv[0])) return 1;
  if (s.p.width > kMaxSide || s.p.height > kMaxSide) {
    std::fprintf(stderr, "flictool: %s: %ux%u is larger than WebP allows (%d a side)\n", argv[0],
                 s.p.width, s.p.height, kMaxSide);
    SequenceClose(s);
    return 1;
  }
  OutputFile out;
  if (!OutputOpen(out, argv[1], argv[0])) {
    SequenceClose(s);
    return out.status;
  }
  WebPData data;
  WebPDataInit(&data);
  const char *why = EncodeWebp(s, data);
  SequenceClose(s);
  bool ok = why == nullptr;
  if (!ok) {
    std::fprintf(stderr, "flictool: %s: cannot encode the WebP: %s\n", argv[1], why);
    OutputDiscard(out);
  } else {
    ok = OutputCommit(out, data.bytes, data.size);
  }
  WebPDataClear(&data);
  return ok ? 0 : 1;
}
