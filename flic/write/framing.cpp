// SPDX-License-Identifier: MIT
// The file, frame and chunk headers of a FLIC file.
#include "flic/write/framing.h"

#include <cstring>

// Writes the integers and headers of a FLIC file into a growing byte vector, low byte first
// whatever the host's order for the integer fields. Append functions extend the vector, while Put
// functions overwrite bytes that must already be there. Sizes stand ahead of what they measure, so
// they are either summed first, as in AppendFrame, or patched afterwards, as EndChunk does for
// BeginChunk.
void AppendLe16(Bytes &b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void AppendLe32(Bytes &b, uint32_t v) {
  AppendLe16(b, static_cast<uint16_t>(v));
  AppendLe16(b, static_cast<uint16_t>(v >> 16));
}

void PutLe16(Bytes &b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(Bytes &b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Grows a short file but never cuts a longer one, so the encoder can call it first to reserve the
// space and again at the end with the final sizes and offsets.
void PutFileHead(Bytes &file, const Fli_head &head) {
  if (file.size() < FLI_HEAD_SIZE) file.resize(FLI_HEAD_SIZE, 0);
  std::memcpy(file.data(), &head, FLI_HEAD_SIZE);  // the record is the file's layout
}

void AppendFrameHead(Bytes &out, uint32_t size, uint16_t type, uint16_t chunks, uint16_t delay) {
  const size_t at = out.size();
  // The zero fill also sets the header bytes that no field below covers.
  out.resize(at + FLI_FRAME_HEAD_SIZE, 0);
  PutLe32(out, at + FLI_FRAME_AT_SIZE, size);
  PutLe16(out, at + FLI_FRAME_AT_TYPE, type);
  PutLe16(out, at + FLI_FRAME_AT_CHUNKS, chunks);
  PutLe16(out, at + FLI_FRAME_AT_DELAY, delay);
}

void AppendFrame(Bytes &out, const std::vector<Bytes> &chunks, uint16_t delay) {
  size_t body = 0;
  for (const Bytes &c : chunks) body += c.size();
  AppendFrameHead(out, static_cast<uint32_t>(FLI_FRAME_HEAD_SIZE + body), FLI_FRAME_TYPE,
                  static_cast<uint16_t>(chunks.size()), delay);
  for (const Bytes &c : chunks) out.insert(out.end(), c.begin(), c.end());
}

void AppendChunkHead(Bytes &out, uint32_t size, int16_t type) {
  const size_t at = out.size();
  out.resize(at + FLI_CHUNK_HEAD_SIZE, 0);
  PutLe32(out, at + FLI_CHUNK_AT_SIZE, size);
  PutLe16(out, at + FLI_CHUNK_AT_TYPE, static_cast<uint16_t>(type));
}

void AppendChunk(Bytes &out, int16_t type, const uint8_t *payload, size_t n) {
  AppendChunkHead(out, static_cast<uint32_t>(FLI_CHUNK_HEAD_SIZE + n), type);
  out.insert(out.end(), payload, payload + n);
}

// The size stays 0 until EndChunk gets this offset, which remains valid when the vector
// reallocates.
size_t BeginChunk(Bytes &out, int16_t type) {
  const size_t at = out.size();
  AppendChunkHead(out, 0, type);
  return at;
}

// The size runs from the header's first byte to the vector's end, so nothing else may be appended
// before this call.
void EndChunk(Bytes &out, size_t at) { PutLe32(out, at + FLI_CHUNK_AT_SIZE, static_cast<uint32_t>(out.size() - at)); }
