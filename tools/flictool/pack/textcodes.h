// SPDX-License-Identifier: MIT
// Bytes as text in flic.json: hex for the header's reserved bytes, base64
// for chunk payloads and the FLC prefix area.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

std::string HexOf(const uint8_t *data, size_t size);
// nullopt unless `text` is an even number of hex digits.
std::optional<std::vector<uint8_t>> BytesOfHex(const std::string &text);

std::string Base64Of(const uint8_t *data, size_t size);
// nullopt unless `text` is padded base64 (RFC 4648, no line breaks).
std::optional<std::vector<uint8_t>> BytesOfBase64(const std::string &text);
