// SPDX-License-Identifier: MIT
#include "repeats.h"

#include <cstdio>

#include "folder.h"

// Resolves the same_as entries of flic.json, so that each repeated frame leads straight to the
// frame whose PNG shows it. ReadRepeats builds that table in frame order; AddRepeats then uses it
// to add the repeated numbers to those found as PNGs.
bool ReadRepeats(const nlohmann::json &j, const std::string &file, std::vector<uint32_t> &source) {
  source.clear();
  if (!j.contains("frame_list") || !j["frame_list"].is_array()) return true;  // pack's frame fields say what is wrong
  const nlohmann::json &list = j["frame_list"];
  for (uint32_t k = 0; k < list.size(); ++k) {
    const uint32_t n = k + 1;
    source.push_back(n);
    if (!list[k].is_object() || !list[k].contains("same_as")) continue;
    const nlohmann::json &v = list[k]["same_as"];
    const std::string field = "field \"frame_list[" + std::to_string(k) + "].same_as\"";
    const std::string earlier = n == 1 ? "frame 1 has none" : "1 to " + std::to_string(k);
    if (!v.is_number_integer()) {
      std::fprintf(stderr, "flictool: %s: %s must be the number of an earlier frame (%s)\n", file.c_str(),
                   field.c_str(), earlier.c_str());
      return false;
    }
    // The unsigned kind is asked first, since a value above the int64_t range would otherwise turn
    // negative here.
    const bool negative = v.is_number_unsigned() ? false : v.get<int64_t>() < 0;
    if (negative || v.get<uint64_t>() < 1 || v.get<uint64_t>() >= n) {
      const std::string said = negative ? std::to_string(v.get<int64_t>()) : std::to_string(v.get<uint64_t>());
      std::fprintf(stderr, "flictool: %s: %s is %s, not an earlier frame (%s)\n", file.c_str(), field.c_str(),
                   said.c_str(), earlier.c_str());
      return false;
    }
    // The earlier entry is already resolved, so chains collapse: if frame 2 repeats 1 and frame 3
    // repeats 2, source[2] takes source[1], which is 1.
    source[k] = source[v.get<uint64_t>() - 1];
  }
  return true;
}

bool AddRepeats(const std::vector<uint32_t> &source, const std::string &dir, std::set<uint32_t> &numbers) {
  for (uint32_t n = 1; n <= source.size(); ++n) {
    // A frame that is its own source needs a PNG, so it is not added here.
    if (source[n - 1] == n) continue;
    if (numbers.count(n)) {
      std::fprintf(stderr, "flictool: %s/%s: is there, but flic.json's frame_list[%u] repeats an earlier frame "
                   "(\"same_as\"); remove one of them\n", dir.c_str(), FrameName(n).c_str(), n - 1);
      return false;
    }
    numbers.insert(n);
  }
  return true;
}
