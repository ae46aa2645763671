// The browser build's file services: the page holds the bytes.
#pragma once
#include <cstdint>

// The next DosOpen opens these `size` bytes as a file; they must stay
// until it is closed.
void WebDosOffer(const uint8_t *data, uint32_t size);

// The bytes of the open file `handle` and its position, for reading frames
// where they lie; null when the handle is not open.
int64_t *WebDosBytes(int16_t handle, const uint8_t **data, uint32_t *size);
