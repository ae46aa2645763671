// SPDX-License-Identifier: MIT
#include "readback.h"

#include <gif_lib.h>
#include <webp/demux.h>

#include <fstream>
#include <iterator>

#include "picture.h"
#include "flic/play/playback.h"

// Turns GIF, WebP and FLIC files into lists of full-canvas 0xRRGGBB frames, so that output can be
// compared pixel by pixel with its source. The GIF reader composes images itself on one canvas
// that persists from image to image, while the WebP reader copies canvases its library has already
// composed. The FLIC reader steps a Playback and looks each row's indices up in the current
// palette. All three report failure through the result's error string, so callers check that
// before using the frames.
Animation ReadGif(const std::string &path) {
  Animation a;
  int err = 0;
  GifFileType *g = DGifOpenFileName(path.c_str(), &err);
  if (g == nullptr) {
    a.error = GifErrorString(err);
    return a;
  }
  if (DGifSlurp(g) != GIF_OK) {
    // The error code lives in g, so it is read before the close frees g.
    a.error = GifErrorString(g->Error);
    DGifCloseFile(g, &err);
    return a;
  }
  a.width = g->SWidth;
  a.height = g->SHeight;
  // Pixels no image has covered yet hold a value no colour has.
  std::vector<uint32_t> canvas(static_cast<size_t>(a.width) * a.height, 0xFF000000u);
  for (int n = 0; n < g->ImageCount && a.error.empty(); ++n) {
    const SavedImage &im = g->SavedImages[n];
    // The loop count sits in the block after the NETSCAPE2.0 one, so blocks are examined in pairs.
    // Its bytes are 1, then the count low byte first; a count of 0 means forever.
    for (int e = 0; e + 1 < im.ExtensionBlockCount; ++e) {
      const ExtensionBlock &b = im.ExtensionBlocks[e];
      const ExtensionBlock &next = im.ExtensionBlocks[e + 1];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
          std::string(reinterpret_cast<char *>(b.Bytes), 11) == "NETSCAPE2.0" && next.ByteCount == 3 &&
          next.Bytes[0] == 1)
        a.loops_forever = next.Bytes[1] == 0 && next.Bytes[2] == 0;
    }
    GraphicsControlBlock gcb{};
    // An image without a graphics control block leaves gcb as set here: no delay, no disposal and
    // no transparent index. A plain zero would make colour 0 transparent.
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(g, n, &gcb);
    const GifImageDesc &d = im.ImageDesc;
    const ColorMapObject *map = d.ColorMap != nullptr ? d.ColorMap : g->SColorMap;
    if (d.ColorMap != nullptr) ++a.local_tables;
    // These checks come before any drawing: they guarantee a colour table and keep every canvas
    // index below in range.
    if (gcb.DisposalMode > DISPOSE_DO_NOT) a.error = "image " + std::to_string(n) + " has a disposal";
    else if (map == nullptr) a.error = "image " + std::to_string(n) + " has no colour table";
    else if (d.Left + d.Width > a.width || d.Top + d.Height > a.height || d.Interlace)
      a.error = "image " + std::to_string(n) + " lies outside the screen or is interlaced";
    for (int y = 0; a.error.empty() && y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int v = im.RasterBits[static_cast<size_t>(y) * d.Width + x];
        // A transparent pixel keeps what earlier images left there.
        if (v == gcb.TransparentColor) continue;
        if (v >= map->ColorCount) a.error = "index past the colour table";
        // A bad index borrows entry 0 to stay inside the table; the error then stops the drawing
        // after this row.
        const GifColorType c = map->Colors[v < map->ColorCount ? v : 0];
        // With a canvas 10 wide and an image at left 3, top 2, its pixel x 4, y 1 lands at (2 + 1)
        // * 10 + 3 + 4 = 37.
        canvas[static_cast<size_t>(d.Top + y) * a.width + d.Left + x] =
            uint32_t{c.Red} << 16 | uint32_t{c.Green} << 8 | c.Blue;
      }
    }
    a.frames.push_back({canvas, gcb.DelayTime, d.Left, d.Top, d.Width, d.Height, gcb.TransparentColor});
  }
  DGifCloseFile(g, &err);
  return a;
}

Animation ReadWebp(const std::string &path) {
  Animation a;
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // data only points into bytes, which must outlive the decoder.
  WebPData data{reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions opts;
  WebPAnimDecoderOptionsInit(&opts);
  opts.color_mode = MODE_RGBA;
  WebPAnimDecoder *dec = WebPAnimDecoderNew(&data, &opts);
  WebPAnimInfo info;
  if (dec == nullptr || !WebPAnimDecoderGetInfo(dec, &info)) {
    a.error = "not an animated WebP";
    WebPAnimDecoderDelete(dec);
    return a;
  }
  a.width = static_cast<int>(info.canvas_width);
  a.height = static_cast<int>(info.canvas_height);
  a.loops_forever = info.loop_count == 0;
  int before = 0;
  while (WebPAnimDecoderHasMoreFrames(dec)) {
    uint8_t *rgba = nullptr;
    int end = 0;
    if (!WebPAnimDecoderGetNext(dec, &rgba, &end)) {
      a.error = "frame " + std::to_string(a.frames.size()) + " does not decode";
      break;
    }
    Shown s;
    // The decoder gives the time at which a frame ends, counted from the start: ends of 100 and
    // 250 give durations of 100 and 150.
    s.duration = end - before;
    before = end;
    s.rgb.resize(static_cast<size_t>(a.width) * a.height);
    for (size_t i = 0; i < s.rgb.size(); ++i) {
      // rgba belongs to the decoder and is reused by the next call, so the pixels are copied out
      // here.
      const uint8_t *p = rgba + 4 * i;
      // A pixel that is not opaque is a value no colour has.
      s.rgb[i] = p[3] == 255 ? uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2] : 0xFF000000u;
    }
    a.frames.push_back(std::move(s));
  }
  WebPAnimDecoderDelete(dec);
  return a;
}

Decoded DecodeFrames(const std::string &path) {
  Decoded d;
  Playback p;
  if (const char *why = CheckAnimationFile(path.c_str())) {
    d.error = why;
    return d;
  }
  if (PlaybackOpen(p, path.c_str()) != OpenResult::ok) {
    d.error = "cannot be played";
    return d;
  }
  d.width = p.width;
  d.height = p.height;
  d.flc = p.file->file_header.type == FLC_TYPE;
  d.speed = p.file->file_header.speed;
  // A header count of 0 still yields one frame.
  const unsigned count = p.file->file_header.frame_count > 0 ? p.file->file_header.frame_count : 1;
  std::vector<uint8_t> row(p.width);
  for (unsigned n = 0; n < count; ++n) {
    PlaybackStep(p);
    // Fetched again after each step, because a frame can change colours without touching pixels.
    const std::vector<uint8_t> rgb = SurfacePalette(p);
    std::vector<uint32_t> frame;
    frame.reserve(static_cast<size_t>(p.width) * p.height);
    for (uint16_t y = 0; y < p.height; ++y) {
      SurfaceRow(p, y, row.data());
      for (uint8_t v : row) {
        frame.push_back(uint32_t{rgb[3 * v]} << 16 | uint32_t{rgb[3 * v + 1]} << 8 | rgb[3 * v + 2]);
      }
    }
    d.frames.push_back(std::move(frame));
  }
  PlaybackClose(p);
  return d;
}
