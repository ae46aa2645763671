// SPDX-License-Identifier: MIT
// Seek and position query on a DOS file handle (function 42h).
#include <cerrno>

#include "flic/decode/fli.h"
#include "host/base/dos.h"

int32_t _dos_lseek(int16_t handle, int32_t offset, int16_t fromwhere) {
  uint32_t u = static_cast<uint32_t>(offset);
  uint16_t dx, ax;
  uint16_t err = DosMoveFilePointer(handle, static_cast<uint8_t>(fromwhere), static_cast<uint16_t>(u >> 16),
                                    static_cast<uint16_t>(u & 0xFFFF), &dx, &ax);
  if (err != 0) {
    errno = err;  // the DOS error code, untranslated
    return -1;
  }
  return static_cast<int32_t>((static_cast<uint32_t>(dx) << 16) | ax);
}

int32_t _dos_tell(int16_t handle) { return _dos_lseek(handle, 0, 1); }
