// Build tool: writes the program's icon (its ICON_1 resource) as an RGBA PNG,
// transparent where the icon's mask is set.
//   kavrel-icon-png FILE
#include <png.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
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
  std::vector<png_byte> rgba(size_t(icon.width) * icon.height * 4);
  for (size_t i = 0; i < size_t(icon.width) * icon.height; i++) {
    DWORD c = icon.palette[icon.pixels[i] & 15];
    bool clear = icon.mask != NULL && icon.mask[i];
    rgba[4 * i] = png_byte(c >> 16);
    rgba[4 * i + 1] = png_byte(c >> 8);
    rgba[4 * i + 2] = png_byte(c);
    rgba[4 * i + 3] = clear ? 0 : 255;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = icon.width;
  image.height = icon.height;
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path, 0, rgba.data(), 0, NULL) != 0;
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
