#include "help_file.h"

#include <fstream>
#include <set>
#include <sstream>

namespace host::help {
namespace {

constexpr const char *kHeader = "KAVREL HELP 1";

std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Splits one block's text into spans; false on an unterminated link.
bool SplitSpans(const std::string &text, std::vector<Span> *spans) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t open = text.find("[[", pos);
    if (open == std::string::npos) {
      spans->push_back({text.substr(pos), ""});
      break;
    }
    if (open > pos) spans->push_back({text.substr(pos, open - pos), ""});
    size_t close = text.find("]]", open + 2);
    if (close == std::string::npos) return false;
    std::string inner = text.substr(open + 2, close - open - 2);
    size_t bar = inner.find('|');
    Span link;
    link.link = Trim(inner.substr(0, bar));
    link.text = bar == std::string::npos ? "" : Trim(inner.substr(bar + 1));
    if (link.link.empty()) return false;
    spans->push_back(link);
    pos = close + 2;
  }
  return true;
}

}  // namespace

const Topic *File::Find(const std::string &id) const {
  for (const Topic &t : topics)
    if (t.id == id) return &t;
  return nullptr;
}

bool Parse(const std::string &text, File *out, std::string *error) {
  *out = File();
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](int n, const std::string &what) {
    *error = "line " + std::to_string(n) + ": " + what;
    return false;
  };
  if (!std::getline(in, line) || Trim(line) != kHeader)
    return fail(1, std::string("the file does not start with \"") + kHeader + "\"");
  lineNo = 1;

  std::string pending;  // text of the block being gathered
  bool pendingItem = false;
  int pendingLine = 0;
  auto flush = [&]() {
    if (pending.empty()) return true;
    Block b;
    b.item = pendingItem;
    b.line = pendingLine;
    if (!SplitSpans(pending, &b.spans)) return fail(pendingLine, "a link is not closed with ]]");
    out->topics.back().blocks.push_back(b);
    pending.clear();
    return true;
  };

  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line[0] == '#') continue;
    std::string t = Trim(line);
    if (!line.empty() && line[0] == '=') {
      if (!out->topics.empty() && !flush()) return false;
      std::string rest = Trim(line.substr(1));
      size_t sp = rest.find_first_of(" \t");
      Topic topic;
      topic.id = rest.substr(0, sp);
      topic.title = sp == std::string::npos ? "" : Trim(rest.substr(sp));
      if (topic.id.empty() || topic.title.empty())
        return fail(lineNo, "a topic needs an id and a title");
      if (out->Find(topic.id)) return fail(lineNo, "topic \"" + topic.id + "\" is defined twice");
      out->topics.push_back(topic);
      continue;
    }
    if (t.empty()) {
      if (!out->topics.empty() && !flush()) return false;
      continue;
    }
    if (out->topics.empty()) return fail(lineNo, "text before the first topic");
    bool item = t.size() >= 2 && t[0] == '*' && t[1] == ' ';
    bool continuation = !item && !pending.empty() && pendingItem && line[0] == ' ';
    if (item || (!pending.empty() && pendingItem && !continuation)) {
      if (!flush()) return false;
    }
    if (pending.empty()) {
      pendingItem = item;
      pendingLine = lineNo;
      pending = item ? Trim(t.substr(2)) : t;
    } else {
      pending += " " + t;
    }
  }
  if (!out->topics.empty() && !flush()) return false;

  if (!out->Find(kIndexTopic)) return fail(lineNo, "there is no topic \"index\"");
  for (const Topic &topic : out->topics)
    for (const Block &b : topic.blocks)
      for (const Span &s : b.spans)
        if (!s.link.empty() && !out->Find(s.link))
          return fail(b.line, "topic \"" + topic.id + "\" links to \"" + s.link +
                             "\", which does not exist");
  return true;
}

bool Load(const std::string &path, File *out, std::string *error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    *error = "Cannot open the help file \"" + path + "\".";
    return false;
  }
  std::ostringstream ss;
  ss << f.rdbuf();
  std::string why;
  if (!Parse(ss.str(), out, &why)) {
    *error = "The help file \"" + path + "\" is damaged (" + why + ").";
    return false;
  }
  return true;
}

}  // namespace host::help
