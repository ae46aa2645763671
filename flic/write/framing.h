// SPDX-License-Identifier: MIT
// The records a FLIC file is made of, written little-endian in the layout of
// flic/format.h: the file header, frame headers and chunk headers. The
// encoder frames its chunks through these; so may anything that builds a
// file by hand, odd size fields and counts included.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "flic/format.h"

using Bytes = std::vector<uint8_t>;

// Little-endian fields at the end of `b`, or over bytes already in it.
void AppendLe16(Bytes &b, uint16_t v);
void AppendLe32(Bytes &b, uint32_t v);
void PutLe16(Bytes &b, size_t at, uint16_t v);
void PutLe32(Bytes &b, size_t at, uint32_t v);

// `head` as the first FLI_HEAD_SIZE bytes of `file`, which grows to hold them.
void PutFileHead(Bytes &file, const Fli_head &head);

// A frame header with the fields as given: size, type, chunk count and the
// delay word (0: the file header's speed).
void AppendFrameHead(Bytes &out, uint32_t size, uint16_t type, uint16_t chunks, uint16_t delay);
// A whole frame: an FLI_FRAME_TYPE header that counts the chunks and their
// bytes, then the chunks back to back.
void AppendFrame(Bytes &out, const std::vector<Bytes> &chunks, uint16_t delay);

// A chunk header with the size field as given.
void AppendChunkHead(Bytes &out, uint32_t size, int16_t type);
// A whole chunk: its header, which counts itself and the payload, then the payload.
void AppendChunk(Bytes &out, int16_t type, const uint8_t *payload, size_t n);
// A chunk built in place: BeginChunk writes the header and returns where it
// stands; once the payload is appended, EndChunk writes the chunk's size.
size_t BeginChunk(Bytes &out, int16_t type);
void EndChunk(Bytes &out, size_t at);
