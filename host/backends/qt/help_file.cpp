// SPDX-License-Identifier: MIT
#include "help_file.h"

#include <fstream>
#include <set>
#include <sstream>

namespace host::help {
namespace {

// Turns help text into topics, blocks and spans, then checks the links between them. Load reads
// the whole file and hands it to Parse, which tests the first line and feeds the others to a
// Parser. The Parser gathers the lines of one block in pending_ until a blank line, a new item, a
// heading or the end flushes it through SplitSpans into the last topic. Links are checked after
// the last flush, since they may lead to topics further down. The first failure stops the parse
// and leaves its message in error.
constexpr const char *kHeader = "KAVREL HELP 1";

std::string Trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Splits one block's text into spans; false on an unterminated link.
bool SplitSpans(const std::string &text, std::vector<Span> *spans) {
  // "See [[a|b]] now" becomes three spans: "See ", a link to a shown as b, and " now".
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
    // Without a bar, substr(0, npos) takes the whole inner text, so [[id]] gives the link id and
    // an empty text.
    link.link = Trim(inner.substr(0, bar));
    link.text = bar == std::string::npos ? "" : Trim(inner.substr(bar + 1));
    if (link.link.empty()) return false;
    spans->push_back(link);
    pos = close + 2;
  }
  return true;
}

// Reads a file line by line into out: topics, and their blocks gathered
// from the lines of each paragraph or list item.
class Parser {
 public:
  Parser(File *out, std::string *error) : out_(out), error_(error) {}

  bool Fail(int line, const std::string &what) {
    *error_ = "line " + std::to_string(line) + ": " + what;
    return false;
  }

  // One line after the header.
  bool Line(const std::string &line, int lineNo) {
    // Only a # in the first column makes a comment, and it does not end the block being gathered.
    if (!line.empty() && line[0] == '#') return true;
    if (!line.empty() && line[0] == '=') return Topic(line, lineNo);
    std::string t = Trim(line);
    // Blank lines before the first topic are skipped, because Flush needs a topic to add to.
    if (t.empty()) return out_->topics.empty() || Flush();
    if (out_->topics.empty()) return Fail(lineNo, "text before the first topic");
    bool item = t.size() >= 2 && t[0] == '*' && t[1] == ' ';
    // The indent is tested on the raw line, as t has lost it. Only a space counts, not a tab.
    bool continuation = !item && !pending_.empty() && pendingItem_ && line[0] == ' ';
    // "* a", "  b", "c" give the item "a b" and then a paragraph "c": the unindented line ends the
    // item.
    if (item || (!pending_.empty() && pendingItem_ && !continuation)) {
      if (!Flush()) return false;
    }
    if (pending_.empty()) {
      pendingItem_ = item;
      pendingLine_ = lineNo;
      pending_ = item ? Trim(t.substr(2)) : t;
    } else {
      // Lines are joined before the links are split, so a link may run over a line end.
      pending_ += " " + t;
    }
    return true;
  }

  // The block being gathered ends at the end of the file.
  bool End() { return out_->topics.empty() || Flush(); }

  // There is an index, and every link leads to a topic.
  bool CheckLinks(int lastLine) {
    // lastLine serves only this message; a dead link is reported at the line where its block
    // starts.
    if (!out_->Find(kIndexTopic)) return Fail(lastLine, "there is no topic \"index\"");
    for (const help::Topic &topic : out_->topics)
      for (const Block &b : topic.blocks)
        for (const Span &s : b.spans)
          if (!s.link.empty() && !out_->Find(s.link))
            return Fail(b.line, "topic \"" + topic.id + "\" links to \"" + s.link +
                                    "\", which does not exist");
    return true;
  }

 private:
  // "= id Title": a new topic, after the block being gathered.
  bool Topic(const std::string &line, int lineNo) {
    // The old block must be flushed before the new topic is pushed, or it would land in the new
    // one.
    if (!out_->topics.empty() && !Flush()) return false;
    std::string rest = Trim(line.substr(1));
    size_t sp = rest.find_first_of(" \t");
    help::Topic topic;
    topic.id = rest.substr(0, sp);
    topic.title = sp == std::string::npos ? "" : Trim(rest.substr(sp));
    if (topic.id.empty() || topic.title.empty())
      return Fail(lineNo, "a topic needs an id and a title");
    if (out_->Find(topic.id)) return Fail(lineNo, "topic \"" + topic.id + "\" is defined twice");
    out_->topics.push_back(topic);
    return true;
  }

  // The block gathered so far joins the last topic.
  bool Flush() {
    // Nothing gathered is no error, so several blank lines in a row add no empty blocks.
    if (pending_.empty()) return true;
    Block b;
    b.item = pendingItem_;
    b.line = pendingLine_;
    if (!SplitSpans(pending_, &b.spans)) return Fail(pendingLine_, "a link is not closed with ]]");
    // back() needs a topic to exist; each caller has made sure of that.
    out_->topics.back().blocks.push_back(b);
    pending_.clear();
    return true;
  }

  File *out_;
  std::string *error_;
  std::string pending_;  // text of the block being gathered
  bool pendingItem_ = false;
  int pendingLine_ = 0;
};

}  // namespace

// The pointer leads into topics and holds only until that vector changes.
const Topic *File::Find(const std::string &id) const {
  for (const Topic &t : topics)
    if (t.id == id) return &t;
  return nullptr;
}

bool Parse(const std::string &text, File *out, std::string *error) {
  *out = File();
  Parser parser(out, error);
  std::istringstream in(text);
  std::string line;
  // Trim also drops a trailing \r, so a file with CRLF line ends passes. An empty text fails here
  // too.
  if (!std::getline(in, line) || Trim(line) != kHeader)
    return parser.Fail(1, std::string("the file does not start with \"") + kHeader + "\"");
  int lineNo = 1;
  while (std::getline(in, line))
    if (!parser.Line(line, ++lineNo)) return false;
  // End comes first so that the links of the last block are checked as well.
  return parser.End() && parser.CheckLinks(lineNo);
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
