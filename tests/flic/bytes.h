// SPDX-License-Identifier: MIT
// Payload spelling for decoder tests: bytes, little-endian words, fills.
#pragma once
#include <initializer_list>

#include "flicwriter.h"

namespace flictest {

// Builds byte strings that can be joined into payloads; each int is cut to its low 8 bits, so a
// count of -3 becomes 0xFD.
inline flicw::Bytes B(std::initializer_list<int> v) {
  flicw::Bytes b;
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
  return b;
}
// Low byte first: W(0x0102) gives 02 01, and W(0xFFFF) spells -1.
inline flicw::Bytes W(uint16_t v) { return B({v & 0xFF, v >> 8}); }
inline flicw::Bytes Fill(size_t n, uint8_t v) { return flicw::Bytes(n, v); }
inline flicw::Bytes Seq(size_t n, uint8_t first = 1) {
  flicw::Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
  return b;
}
inline flicw::Bytes Cat(std::initializer_list<flicw::Bytes> parts) {
  flicw::Bytes b;
  for (const auto &p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

}  // namespace flictest
