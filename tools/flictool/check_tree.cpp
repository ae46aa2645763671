// The directory search of flictool check. Every directory that cannot be
// listed is a result of its own, so a tree is never called sound while part
// of it went unseen.
#include "check_tree.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

bool AnimationName(const fs::path &p) {
  std::string ext = p.extension().string();
  // The cast matters: tolower is undefined for a negative char other than EOF, which a non-ASCII
  // byte can be.
  for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".fli" || ext == ".flc";
}

CheckTarget Unreadable(const std::string &dir, const std::string &why) {
  CheckReport r;
  r.file = dir;
  // Frame 0 and offset -1 make ReportLine leave out the position.
  r.problems.push_back({0, -1, check_kind::kUnreadable, why});
  return {dir, std::move(r)};
}

// The files and unreadable directories under `top`, sorted by name.
std::vector<CheckTarget> Search(const std::string &top) {
  std::vector<CheckTarget> found;
  // Directories still to be listed wait here instead of in recursive calls, so one that fails is
  // recorded and the rest go on.
  std::vector<fs::path> dirs = {top};
  while (!dirs.empty()) {
    const fs::path dir = std::move(dirs.back());
    dirs.pop_back();
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) {
      found.push_back(Unreadable(dir.string(), ec.message()));
      continue;
    }
    // A failed increment sets ec and makes the iterator the end, so the loop stops and the check
    // after it sees the error.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      std::error_code ignored;
      const fs::directory_entry &e = *it;
      // Links are tested first because is_directory follows them. A linked directory is not
      // entered, so a link cycle cannot trap the search, while a dangling link with a matching
      // name is still listed.
      if (e.is_symlink(ignored)) {
        if (AnimationName(e.path()) && !e.is_directory(ignored)) found.push_back({e.path().string(), {}});
      } else if (e.is_directory(ignored)) {
        dirs.push_back(e.path());
      } else if (AnimationName(e.path())) {
        found.push_back({e.path().string(), {}});
      }
    }
    if (ec) found.push_back(Unreadable(dir.string(), "the listing stopped: " + ec.message()));
  }
  // Directory listings come in no fixed order; sorting by path makes the result repeatable.
  std::sort(found.begin(), found.end(),
            [](const CheckTarget &a, const CheckTarget &b) { return a.path < b.path; });
  return found;
}

}  // namespace

std::vector<CheckTarget> CheckTargets(const std::vector<std::string> &paths, std::vector<std::string> &empty) {
  std::vector<CheckTarget> out;
  for (const std::string &p : paths) {
    std::error_code ec;
    // A path that is no directory, even a missing one, is taken whatever its extension, leaving
    // the check to report it.
    if (!fs::is_directory(p, ec)) {
      out.push_back({p, {}});
      continue;
    }
    std::vector<CheckTarget> found = Search(p);
    // An unreadable directory has an entry in found, so it does not count as empty.
    if (found.empty()) empty.push_back(p);
    std::move(found.begin(), found.end(), std::back_inserter(out));
  }
  return out;
}
