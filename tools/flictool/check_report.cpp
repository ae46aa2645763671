// A check report as one JSON object or one plain line.
#include <string>

#include "check.h"

using nlohmann::json;
using nlohmann::ordered_json;

// Type, width, height and frames are null together when no header was read, and a negative offset
// becomes null. The unlisted count is not part of this object, so ReportToWire carries it beside
// the report.
ordered_json ReportJson(const CheckReport &r) {
  ordered_json problems = ordered_json::array();
  for (const CheckProblem &p : r.problems)
    problems.push_back({{"frame", p.frame},
                        {"offset", p.offset >= 0 ? ordered_json(p.offset) : ordered_json(nullptr)},
                        {"kind", p.kind},
                        {"detail", p.detail}});
  ordered_json j = {{"file", r.file}, {"ok", r.ok()}};
  j["type"] = r.header ? ordered_json(r.flc ? "FLC" : "FLI") : ordered_json(nullptr);
  j["width"] = r.header ? ordered_json(r.width) : ordered_json(nullptr);
  j["height"] = r.header ? ordered_json(r.height) : ordered_json(nullptr);
  j["frames"] = r.header ? ordered_json(r.frames) : ordered_json(nullptr);
  j["problems"] = problems;
  j["notes"] = r.notes;
  return j;
}

std::string ReportToWire(const CheckReport &r) {
  ordered_json j = {{"report", ReportJson(r)}, {"unlisted", r.unlisted}};
  // A file name can hold bytes that are not UTF-8, on which a strict dump throws; replace puts
  // U+FFFD there, so such a name does not come back byte for byte.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Throws when the text is not JSON or lacks a key. A null type stands for a missing header, and
// then the sizes, null as well, must not be read as numbers.
CheckReport ReportFromWire(const std::string &s) {
  const json w = json::parse(s);
  const json &j = w.at("report");
  CheckReport r;
  r.unlisted = w.at("unlisted").get<size_t>();
  r.file = j.at("file").get<std::string>();
  r.header = !j.at("type").is_null();
  if (r.header) {
    r.flc = j.at("type") == "FLC";
    r.width = j.at("width").get<uint16_t>();
    r.height = j.at("height").get<uint16_t>();
    r.frames = j.at("frames").get<uint16_t>();
  }
  for (const json &p : j.at("problems"))
    r.problems.push_back({p.at("frame").get<uint32_t>(), p.at("offset").is_null() ? -1 : p.at("offset").get<int64_t>(),
                          p.at("kind").get<std::string>(), p.at("detail").get<std::string>()});
  r.notes = j.at("notes").get<std::vector<std::string>>();
  return r;
}

// Problems share one line, as in "a.fli: first; second (frame 3, offset 128)". Notes and the
// unlisted count are not printed.
std::string ReportLine(const CheckReport &r) {
  if (r.ok()) return r.file + ": ok";
  std::string line = r.file + ":";
  const char *sep = " ";
  for (const CheckProblem &p : r.problems) {
    line += sep;
    sep = "; ";
    if (p.kind == check_kind::kUnreadable) line += "cannot be read: ";
    line += p.detail;
    // Frame 0 means the problem belongs to no frame; with offset -1 as well, no position is
    // printed.
    if (p.frame > 0)
      line += " (frame " + std::to_string(p.frame) + ", offset " + std::to_string(p.offset) + ")";
    else if (p.offset >= 0)
      line += " (offset " + std::to_string(p.offset) + ")";
  }
  return line;
}
