// SPDX-License-Identifier: MIT
#include "textcodes.h"

namespace {

// Converts bytes to lower-case hex or padded base64 and back. The encoders index the two digit
// tables; the decoders go through HexDigit and B64Digit, whose -1 for a foreign character makes
// the whole text fail with nullopt. Empty text is valid and gives an empty vector.
const char kHex[] = "0123456789abcdef";
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int B64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string HexOf(const uint8_t *data, size_t size) {
  std::string s;
  s.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    s.push_back(kHex[data[i] >> 4]);
    s.push_back(kHex[data[i] & 15]);
  }
  return s;
}

std::optional<std::vector<uint8_t>> BytesOfHex(const std::string &text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return out;
}

std::string Base64Of(const uint8_t *data, size_t size) {
  std::string s;
  s.reserve((size + 2) / 3 * 4);
  for (size_t i = 0; i < size; i += 3) {
    // Missing bytes of a short last group count as zero bits: the single byte 0x4D gives v =
    // 0x4D0000, whose first two digits are 19 and 16, hence "TQ==".
    uint32_t v = uint32_t(data[i]) << 16;
    if (i + 1 < size) v |= uint32_t(data[i + 1]) << 8;
    if (i + 2 < size) v |= data[i + 2];
    s.push_back(kB64[v >> 18 & 63]);
    s.push_back(kB64[v >> 12 & 63]);
    s.push_back(i + 1 < size ? kB64[v >> 6 & 63] : '=');
    s.push_back(i + 2 < size ? kB64[v & 63] : '=');
  }
  return s;
}

std::optional<std::vector<uint8_t>> BytesOfBase64(const std::string &text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    uint32_t v = 0;
    for (size_t k = 0; k < 4; ++k) {
      char c = text[i + k];
      int d = B64Digit(c);
      // Padding is accepted only in the last group, as its fourth character or as its third and
      // fourth together.
      if (c == '=' && last && k >= 2 && (k == 3 || text[i + 3] == '=')) {
        ++pad;
        d = 0;
      } else if (d < 0 || pad > 0) {
        return std::nullopt;
      }
      v = v << 6 | uint32_t(d);
    }
    // Each '=' takes one byte off the group, so "TQ==" with pad 2 yields just 0x4D.
    out.push_back(static_cast<uint8_t>(v >> 16));
    if (pad < 2) out.push_back(static_cast<uint8_t>(v >> 8));
    if (pad < 1) out.push_back(static_cast<uint8_t>(v));
  }
  return out;
}
