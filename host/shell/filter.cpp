// SPDX-License-Identifier: MIT
// Case-insensitive wildcard matching for the file-open dialog's filters.
#include "filter.h"

#include <cctype>

namespace host {

namespace {

bool Match(const char *p, const char *n) {
  // Iterative '*' matching with one backtrack point: linear in practice.
  const char *star = nullptr, *resume = nullptr;
  while (*n) {
    if (*p == '*') {
      star = p++;
      resume = n;
    } else if (*p == '?' ||
               (*p && std::tolower(static_cast<unsigned char>(*p)) ==
                          std::tolower(static_cast<unsigned char>(*n)))) {
      ++p, ++n;
    } else if (star) {
      // On a mismatch the latest '*' takes one more character: "*ab" on "aab" fails at the second
      // 'a', then restarts there and matches.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  // The name is used up, so leftover pattern text fails: "a?" does not match "a".
  return *p == '\0';
}

}  // namespace

bool FilterMatches(const std::string &patterns, const std::string &name) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string p = patterns.substr(start, end - start);
    while (!p.empty() && p.front() == ' ') p.erase(0, 1);
    // Empty pieces, as after a trailing ';', are skipped; leading blanks are gone by now, but
    // trailing ones must match.
    if (!p.empty() && Match(p.c_str(), name.c_str())) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace host
