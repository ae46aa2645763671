// SPDX-License-Identifier: MIT
// Frames longer than the classic frame buffer. A body past FLI_FRAME_BUFFER_SIZE
// bytes is read and decoded whole as long as it stays within a bound no
// well-formed frame of the picture passes (a COPY of every pixel, a delta of
// every pixel and a palette); a body past that bound is cut to
// FLI_FRAME_BUFFER_SIZE as before. The frame buffer grows for such a frame
// only, so a file whose frames fit keeps its FLI_FRAME_BUFFER_SIZE bytes.
#pragma once
#include <cstdint>

#include "flic/decode/fli.h"

// 2 x width x height x bytes a pixel + 64 KiB, and never below
// FLI_FRAME_BUFFER_SIZE.
int64_t Fli_frame_bound(uint16_t width, uint16_t height, int pixelBytes = 1);

// The bytes a pixel of the file's frames: 1, or 2 or 3 in a hi-colour file.
int Fli_file_pixel_bytes(const Fli_head *head);

// The bytes of a body of `body` bytes the decoder reads, `avail` of them
// lying in the file from the body's start on: the body itself up to
// FLI_FRAME_BUFFER_SIZE (bytes past the end of the file read as zeros), a
// longer body within the bound up to the end of the file, else
// FLI_FRAME_BUFFER_SIZE.
int32_t Fli_body_bytes(uint16_t width, uint16_t height, int32_t body, int64_t avail, int pixelBytes = 1);

// Makes the frame buffer hold at least n bytes. False when a larger block
// cannot be had; the buffer is unchanged then.
bool Fli_frame_buffer_hold(Fli_fptr fptr, int32_t n);
