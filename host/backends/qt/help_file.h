// SPDX-License-Identifier: MIT
// The help file format of kavrel.hlp: a small text format with topics.
//
//   KAVREL HELP 1              first line: the format and its version
//   # comment                  ignored
//   = id Title                 starts a topic; "index" is the start page
//   text                       lines of a paragraph; a blank line ends it
//   * item                     a list item (indented lines continue it)
//   [[id]] / [[id|text]]       a link to a topic, shown as its title / text
//
// Plain C++ so that the viewer and the tests share it.
#pragma once
#include <string>
#include <vector>

namespace host::help {

// Runs of text and links inside one paragraph or list item.
struct Span {
  std::string text;
  std::string link;  // topic id, empty for plain text
};

struct Block {
  bool item = false;  // a list item rather than a paragraph
  int line = 0;       // where it starts in the file
  std::vector<Span> spans;
};

struct Topic {
  std::string id, title;
  std::vector<Block> blocks;
};

struct File {
  std::vector<Topic> topics;
  const Topic *Find(const std::string &id) const;
};

constexpr const char *kIndexTopic = "index";

// Parses text; on failure returns false with a message naming the line.
// A file parses only when it has the header, an "index" topic, unique ids
// and links that all lead to topics of the file.
bool Parse(const std::string &text, File *out, std::string *error);

// Reads and parses path; the error names the path when it cannot be read.
bool Load(const std::string &path, File *out, std::string *error);

}  // namespace host::help
