// SPDX-License-Identifier: MIT
#include "gifwriter.h"

namespace {

// The rows in the order the image gives them: four passes when interlaced.
std::vector<int> RowOrder(const GifImage &im) {
  std::vector<int> rows;
  if (im.interlace) {
    static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    // A height of 10 gives rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    for (int pass = 0; pass < 4; ++pass)
      for (int y = start[pass]; y < im.height; y += step[pass]) rows.push_back(y);
  } else {
    for (int y = 0; y < im.height; ++y) rows.push_back(y);
  }
  return rows;
}

bool PutImage(GifFileType *g, const GifImage &im) {
  GraphicsControlBlock gcb{im.disposal, false, im.delay, im.transparent};
  GifByteType ext[4];
  // The control block goes out before the image descriptor because a GIF decoder applies it to the
  // image that follows.
  EGifGCBToExtension(&gcb, ext);
  bool ok = EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
  // giflib makes a map only for a power-of-two number of colours; any other count gives null.
  ColorMapObject *local = im.local.empty() ? nullptr : GifMakeMapObject(int(im.local.size()), im.local.data());
  ok = ok && EGifPutImageDesc(g, im.left, im.top, im.width, im.height, im.interlace, local) == GIF_OK;
  if (local) GifFreeMapObject(local);
  // After a failure, `ok &&` skips the remaining writes.
  for (int y : RowOrder(im))
    ok = ok && EGifPutLine(g, const_cast<GifPixelType *>(&im.pixels[size_t(y) * size_t(im.width)]), im.width) == GIF_OK;
  return ok;
}

}  // namespace

bool WriteGif(const std::string &path, int w, int h, const std::vector<GifColorType> &global,
              const std::vector<GifImage> &images) {
  int err = 0;
  GifFileType *g = EGifOpenFileName(path.c_str(), false, &err);
  if (g == nullptr) return false;
  // Must precede EGifPutScreenDesc, which writes the version into the file's first bytes.
  EGifSetGifVersion(g, true);
  ColorMapObject *map = GifMakeMapObject(int(global.size()), global.data());
  bool ok = EGifPutScreenDesc(g, w, h, 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  for (const GifImage &im : images) ok = ok && PutImage(g, im);
  // The close comes first in the condition, so the handle is released even when an earlier write
  // failed.
  return EGifCloseFile(g, &err) == GIF_OK && ok;
}
