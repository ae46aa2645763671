// Build tool: writes the program's icon (its ICON_1 resource) as an RGBA PNG,
// transparent where the icon's mask is set.
//   kavrel-icon-png FILE
#include <png.h>
#include <strings.h>

#include <cstdio>
#include <vector>

#include "app/kavrel.h"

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

static bool WritePng(const char *path, const ICONRES &icon) {
  FILE *f = std::fopen(path, "wb");
  if (f == NULL) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  png_infop info = png ? png_create_info_struct(png) : NULL;
  bool ok = false;
  std::vector<png_byte> row(size_t(icon.width) * 4);
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_set_IHDR(png, info, icon.width, icon.height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < icon.height; y++) {
      for (int x = 0; x < icon.width; x++) {
        size_t i = size_t(y) * icon.width + x;
        DWORD c = icon.palette[icon.pixels[i] & 15];
        bool clear = icon.mask != NULL && icon.mask[i];
        row[4 * x] = png_byte(c >> 16);
        row[4 * x + 1] = png_byte(c >> 8);
        row[4 * x + 2] = png_byte(c);
        row[4 * x + 3] = clear ? 0 : 255;
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, NULL);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0 && ok;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const ICONRES *icon = FindIcon("ICON_1");
  if (icon == NULL || icon->width != 32 || icon->height != 32) {
    std::fprintf(stderr, "%s: no 32 x 32 icon ICON_1 among the resources\n", argv[0]);
    return 1;
  }
  if (!WritePng(argv[1], *icon)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
