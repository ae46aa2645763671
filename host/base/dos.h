// SPDX-License-Identifier: MIT
// DOS file services on host files. A DOS file handle is a host file
// descriptor and a DOS error code is a host errno value. Reads on a handle
// from DosOpen go through a read-ahead buffer: each DosRead call is still one
// DOS read, and the file position callers see is the DOS one.
#pragma once
#include <cstddef>
#include <cstdint>

#define DOS_OPEN_READ 0x00  // read-only access, compatibility sharing mode

// Function 3Dh: open. Returns 0 and the handle in *handle, or the error code.
// Only a regular file opens: a directory gives EISDIR, a FIFO, socket or
// device ENODEV, without blocking.
uint16_t DosOpen(const char *path, uint8_t mode, int16_t *handle);
// Function 3Fh: read up to count bytes; *delivered is fewer at end of file,
// down to 0. Returns 0 or the error code.
uint16_t DosRead(int16_t handle, void *buf, uint16_t count, uint16_t *delivered);
// Function 3Eh: close. Returns 0 or the error code.
uint16_t DosClose(int16_t handle);
// Function 42h: move the file pointer by the offset CX:DX from origin AL
// (0 start, 1 current, 2 end). On success returns 0 and the new position,
// counted from the start, in DX:AX; otherwise the error code.
uint16_t DosMoveFilePointer(int16_t handle, uint8_t origin, uint16_t cx, uint16_t dx,
                            uint16_t *newDx, uint16_t *newAx);

// Functions 4Eh and 4Fh, find first and find next, for a folder's long
// names: each call gives the name (without the folder) of the next regular
// file in it, in no particular order, links followed. 0 and the name in
// find->name, or the error code: ENOENT once there are no more (also for an
// empty folder), another for a folder that cannot be read. Names longer
// than DOS_FIND_NAME - 1 bytes are passed over. DosFindClose ends a search
// at any point; after an error it has nothing left to do.
#define DOS_FIND_NAME 256
typedef struct tagDOSFIND {
  void *dir;  // the search; NULL when none is open
  char name[DOS_FIND_NAME];
} DOSFIND;
uint16_t DosFindFirst(const char *folder, DOSFIND *find);
uint16_t DosFindNext(DOSFIND *find);
void DosFindClose(DOSFIND *find);

// Function 60h, truename: the absolute form of path with every link, "." and
// ".." resolved, for a name that exists. 0 and the name in out (size bytes,
// NUL included), ERANGE when it does not fit, or the error code.
uint16_t DosTrueName(const char *path, char *out, size_t size);
