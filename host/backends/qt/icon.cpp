// SPDX-License-Identifier: MIT
#include "icon.h"

#include <QPixmap>

namespace host::qt {

// Expands one-byte pixels to 32-bit ARGB, row by row, using the low four bits of each as the
// palette index.
QImage IconImage(const ICONRES &icon) {
  QImage image(icon.width, icon.height, QImage::Format_ARGB32);
  for (int y = 0; y < icon.height; ++y) {
    auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < icon.width; ++x) {
      size_t i = size_t(y) * icon.width + x;
      if (icon.mask && icon.mask[i]) {
        row[x] = 0;
      } else {
        DWORD c = icon.palette[icon.pixels[i] & 15];
        // The palette's top byte is replaced by full alpha: 0x00FF8000 becomes 0xFFFF8000.
        row[x] = 0xFF000000u | (c & 0xFFFFFFu);
      }
    }
  }
  return image;
}

QIcon IconFromResource(const ICONRES *icon) {
  if (!icon || !icon->pixels || !icon->palette) return QIcon();
  return QIcon(QPixmap::fromImage(IconImage(*icon)));
}

}  // namespace host::qt
