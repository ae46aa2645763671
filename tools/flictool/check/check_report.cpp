// SPDX-License-Identifier: MIT
// A check report as one JSON object or one plain line.
#include <nettle/base64.h>

#include <cstdio>
#include <string>

#include "check.h"

using nlohmann::ordered_json;

namespace {

// The length of the valid UTF-8 sequence at s[i], or 0 when there is none
// (overlong forms, surrogates and code points past U+10FFFF are not valid).
size_t Utf8At(const std::string &s, size_t i, uint32_t *cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  uint32_t v = n == 1 ? c : c & (0x7F >> n);
  for (size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    v = v << 6 | (b(i + k) & 0x3F);
  }
  static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kLeast[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

bool ValidUtf8(const std::string &s) {
  uint32_t cp;
  for (size_t i = 0, n; i < s.size(); i += n)
    if ((n = Utf8At(s, i, &cp)) == 0) return false;
  return true;
}

// Code points a terminal acts on rather than shows: C1 controls, and the
// marks, embeddings, overrides and isolates that reorder text around them.
bool Unshown(uint32_t cp) {
  return (cp >= 0x80 && cp < 0xA0) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
         (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

void Hex(std::string &out, unsigned char c) {
  static const char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[c >> 4];
  out += kDigits[c & 15];
}

// Longest plain line, unless the file name alone takes more.
constexpr size_t kMaxLine = 299;

// One entry of a plain line: a problem, or several with the same kind and
// detail in different frames, listed once.
std::string Entry(const CheckProblem &p, size_t times, uint32_t lastFrame) {
  std::string s = p.kind == check_kind::kUnreadable ? "cannot be read: " + p.detail : p.detail;
  if (times > 1)
    s += " (" + std::to_string(times) + " frames from " + std::to_string(p.frame) + " to " +
         std::to_string(lastFrame) + ", the first at offset " + std::to_string(p.offset) + ")";
  else if (p.frame > 0)
    s += " (frame " + std::to_string(p.frame) + ", offset " + std::to_string(p.offset) + ")";
  else if (p.offset >= 0)
    s += " (offset " + std::to_string(p.offset) + ")";
  return s;
}

}  // namespace

std::string EscapedName(const std::string &name) {
  std::string out;
  uint32_t cp = 0;
  for (size_t i = 0, n; i < name.size(); i += n) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    n = Utf8At(name, i, &cp);
    if (n == 0) {  // a byte of another encoding: kept, unless a terminal takes it for a control
      n = 1;
      if (c >= 0x80 && c < 0xA0) Hex(out, c);
      else out += static_cast<char>(c);
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n' || c == '\t' || c == '\r') {
      out += c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\r";
    } else if (cp < 0x20 || cp == 0x7F || Unshown(cp)) {
      for (size_t k = 0; k < n; ++k) Hex(out, static_cast<unsigned char>(name[i + k]));
    } else {
      out.append(name, i, n);
    }
  }
  return out;
}

ordered_json ReportJson(const CheckReport &r) {
  ordered_json problems = ordered_json::array();
  for (const CheckProblem &p : r.problems)
    problems.push_back({{"frame", p.frame},
                        {"offset", p.offset >= 0 ? ordered_json(p.offset) : ordered_json(nullptr)},
                        {"kind", p.kind},
                        {"detail", p.detail}});
  ordered_json j = {{"file", r.file}};
  if (!ValidUtf8(r.file)) {  // "file" then has U+FFFD in place of bytes; these are the name
    std::string b64(BASE64_ENCODE_RAW_LENGTH(r.file.size()), '\0');
    base64_encode_raw(b64.data(), r.file.size(), reinterpret_cast<const uint8_t *>(r.file.data()));
    j["file_bytes"] = b64;
  }
  j["ok"] = r.ok();
  j["type"] = r.header ? ordered_json(r.flc ? "FLC" : "FLI") : ordered_json(nullptr);
  j["depth"] = r.header && r.depth != 0 ? ordered_json(r.depth) : ordered_json(nullptr);
  j["width"] = r.header ? ordered_json(r.width) : ordered_json(nullptr);
  j["height"] = r.header ? ordered_json(r.height) : ordered_json(nullptr);
  j["frames"] = r.header ? ordered_json(r.frames) : ordered_json(nullptr);
  j["problems"] = problems;
  j["notes"] = r.notes;
  return j;
}

std::string ReportJsonLine(const CheckReport &r) {
  const std::string line = ReportJson(r).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The dump is valid UTF-8 and leaves these code points raw; they can only
  // stand in strings, where \uXXXX says the same.
  std::string out;
  uint32_t cp = 0;
  for (size_t i = 0, n; i < line.size(); i += n) {
    n = Utf8At(line, i, &cp);
    if (n == 0) n = 1;  // not met: kept as it is
    if (n > 1 && Unshown(cp)) {
      char u[8];
      std::snprintf(u, sizeof u, "\\u%04x", static_cast<unsigned>(cp));
      out += u;
    } else {
      out.append(line, i, n);
    }
  }
  return out;
}

std::string ReportLine(const CheckReport &r) {
  const std::string name = EscapedName(r.file);
  if (r.ok()) return name + ": ok";
  // Problems with the same kind and detail become one entry, in the order
  // of their first appearance.
  struct Group {
    const CheckProblem *first;
    size_t times;
    uint32_t last;
  };
  std::vector<Group> groups;
  for (const CheckProblem &p : r.problems) {
    Group *g = nullptr;
    for (Group &e : groups)
      if (p.frame > 0 && e.first->frame > 0 && e.first->kind == p.kind && e.first->detail == p.detail) g = &e;
    if (g) ++g->times, g->last = p.frame;
    else groups.push_back({&p, 1, p.frame});
  }
  std::string line = name + ":";
  const char *sep = " ";
  size_t left = r.problems.size();
  for (size_t i = 0; i < groups.size(); ++i) {
    std::string e = Entry(*groups[i].first, groups[i].times, groups[i].last);
    // Room for this entry, and for the count of the rest when more follow.
    const size_t room = i + 1 < groups.size() ? 40 : 0;
    if (i > 0 && line.size() + 2 + e.size() + room > kMaxLine) {
      line += "; " + std::to_string(left) + " more problem" + (left == 1 ? "" : "s") + " (--json lists them)";
      return line;
    }
    line += sep + e;
    sep = "; ";
    left -= groups[i].times;
  }
  return line;
}
