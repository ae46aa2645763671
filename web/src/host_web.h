// The browser build's file services: the page holds the bytes.
#pragma once
#include <cstdint>

// The next DosOpen opens this file: `size` bytes that the page reads out
// through kv_read_file(token, ...).
void WebDosOffer(int32_t token, uint32_t size);
