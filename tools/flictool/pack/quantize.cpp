// SPDX-License-Identifier: MIT
#include "quantize.h"

#include <libimagequant.h>

#include <vector>

// Reduces an RGB picture to indices and a colour table: the triples are widened to opaque RGBA,
// libimagequant chooses the palette, then maps each pixel to an entry. Failures leave a message in
// `err` and fall through to the shared cleanup.
std::string QuantizeRgb(const uint8_t *rgb, uint32_t w, uint32_t h, IndexedFrame &out) {
  const size_t n = size_t(w) * h;
  std::vector<uint8_t> rgba(4 * n);
  for (size_t i = 0; i < n; ++i) {
    rgba[4 * i] = rgb[3 * i];
    rgba[4 * i + 1] = rgb[3 * i + 1];
    rgba[4 * i + 2] = rgb[3 * i + 2];
    rgba[4 * i + 3] = 255;
  }
  liq_attr *attr = liq_attr_create();
  liq_image *img = attr ? liq_image_create_rgba(attr, rgba.data(), int(w), int(h), 0) : nullptr;
  liq_result *res = nullptr;
  std::string err;
  if (img == nullptr || liq_image_quantize(img, attr, &res) != LIQ_OK) {
    err = "libimagequant could not reduce the colours";
  } else {
    out.pixels.resize(n);
    if (liq_write_remapped_image(res, img, out.pixels.data(), n) != LIQ_OK) {
      err = "libimagequant could not map the picture";
    } else {
      // Read after the remapping, which may still adjust the palette to the picture.
      const liq_palette *pal = liq_get_palette(res);
      out.rgb.fill(0);
      for (unsigned i = 0; i < pal->count && i < 256; ++i) {
        out.rgb[3 * i] = pal->entries[i].r;
        out.rgb[3 * i + 1] = pal->entries[i].g;
        out.rgb[3 * i + 2] = pal->entries[i].b;
      }
    }
  }
  // A step that failed or was not reached leaves its handle null.
  if (res) liq_result_destroy(res);
  if (img) liq_image_destroy(img);
  if (attr) liq_attr_destroy(attr);
  return err;
}
