// SPDX-License-Identifier: MIT
// Build tool: writes the program's icon (its ICON_1 resource, 32 x 32) into
// a hicolor icon theme folder, transparent where the icon's mask is set:
//   DIR/hicolor/NxN/apps/kavrel.png    N = 16, 24, 32, 48, 64, 128, 256
//   DIR/hicolor/scalable/apps/kavrel.svg
// Sizes other than 32 take each pixel from the icon pixel under its centre,
// so the icon's hard pixel edges stay; the SVG draws the pixels as squares.
//   kavrel-icons DIR
#include <png.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/kavrel.h"

namespace fs = std::filesystem;

// The icon the window class names, found as the program finds it: by name
// through the name table.
static const ICONRES *FindIcon(const char *name) {
  for (UINT i = 0; i < resources.nameCount; i++) {
    const NAMEENTRYRES &e = resources.names[i];
    if (e.type != RT_GROUP_ICON || strcasecmp(e.name, name) != 0) continue;
    for (UINT k = 0; k < resources.count; k++)
      if (resources.resources[k].type == RT_GROUP_ICON && resources.resources[k].id == e.id)
        return (const ICONRES *)resources.resources[k].data;
  }
  return NULL;
}

static bool Clear(const ICONRES &icon, size_t i) { return icon.mask != NULL && icon.mask[i]; }
static DWORD Colour(const ICONRES &icon, size_t i) { return icon.palette[icon.pixels[i] & 15]; }

static bool WritePng(const fs::path &path, const ICONRES &icon, int size) {
  std::vector<png_byte> rgba(size_t(size) * size * 4);
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      size_t i = size_t((2 * y + 1) * icon.height / (2 * size)) * icon.width +
                 size_t((2 * x + 1) * icon.width / (2 * size));
      png_byte *p = &rgba[(size_t(y) * size + x) * 4];
      DWORD c = Colour(icon, i);
      p[0] = png_byte(c >> 16), p[1] = png_byte(c >> 8), p[2] = png_byte(c);
      p[3] = Clear(icon, i) ? 0 : 255;
    }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(size);
  image.height = png_uint_32(size);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, NULL) != 0;
}

// One rectangle for each run of opaque pixels of one colour in a row.
static bool WriteSvg(const fs::path &path, const ICONRES &icon) {
  FILE *f = std::fopen(path.c_str(), "w");
  if (f == NULL) return false;
  std::fprintf(f,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
               "shape-rendering=\"crispEdges\">\n",
               icon.width, icon.height, icon.width, icon.height);
  for (int y = 0; y < icon.height; y++)
    for (int x = 0; x < icon.width;) {
      size_t i = size_t(y) * icon.width + x;
      int run = 1;
      while (x + run < icon.width && Clear(icon, i + run) == Clear(icon, i) &&
             Colour(icon, i + run) == Colour(icon, i))
        run++;
      if (!Clear(icon, i))
        std::fprintf(f, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%06x\"/>\n", x, y, run,
                     unsigned(Colour(icon, i) & 0xFFFFFF));
      x += run;
    }
  std::fprintf(f, "</svg>\n");
  return std::fclose(f) == 0;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const ICONRES *icon = FindIcon("ICON_1");
  if (icon == NULL || icon->width != 32 || icon->height != 32) {
    std::fprintf(stderr, "%s: no 32 x 32 icon ICON_1 among the resources\n", argv[0]);
    return 1;
  }
  fs::path theme = fs::path(argv[1]) / "hicolor";
  std::error_code ec;
  bool ok = true;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    std::string n = std::to_string(size);
    fs::path dir = theme / (n + "x" + n) / "apps";
    fs::create_directories(dir, ec);
    ok = WritePng(dir / "kavrel.png", *icon, size) && ok;
  }
  fs::create_directories(theme / "scalable/apps", ec);
  ok = WriteSvg(theme / "scalable/apps/kavrel.svg", *icon) && ok;
  if (!ok) std::fprintf(stderr, "%s: cannot write the icons under %s\n", argv[0], theme.c_str());
  return ok ? 0 : 1;
}
