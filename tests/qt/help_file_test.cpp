// SPDX-License-Identifier: MIT
// The help file format and the installed kavrel.hlp.
#include "host/backends/qt/help_file.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using host::help::File;

TEST(HelpFile, InstalledFileLeadsFromTheIndexToEveryTopic) {
  File f;
  std::string error;
  ASSERT_TRUE(host::help::Load(KAVREL_HELP_FILE, &f, &error)) << error;
  // Walk the links from the index: every topic is reachable.
  std::set<std::string> seen = {"index"}, todo = {"index"};
  while (!todo.empty()) {
    std::string id = *todo.begin();
    todo.erase(todo.begin());
    // Find's result is used unchecked: a file with a dangling link or no "index" topic should
    // already have failed to load.
    for (const auto &b : f.Find(id)->blocks)
      for (const auto &s : b.spans)
        if (!s.link.empty() && seen.insert(s.link).second) todo.insert(s.link);
  }
  // Equal counts prove that no topic is left unlinked because ids are unique, a second definition
  // being an error.
  EXPECT_EQ(seen.size(), f.topics.size());
  for (const char *id : {"open", "sizes", "formats"}) EXPECT_TRUE(seen.count(id)) << id;
}

TEST(HelpFile, ParsesParagraphsItemsAndLinks) {
  const char *text =
      "KAVREL HELP 1\n"
      "# comment\n"
      "= index Start Page\n"
      "First line\n"
      "second line.\n"
      "\n"
      "* one [[b]]\n"
      "  continued\n"
      "* [[b|other text]] two\n"
      "After.\n"
      "= b Bee\n"
      "Back to [[index]].\n";
  File f;
  std::string error;
  ASSERT_TRUE(host::help::Parse(text, &f, &error)) << error;
  ASSERT_EQ(f.topics.size(), 2u);
  EXPECT_EQ(f.topics[0].title, "Start Page");
  const auto &blocks = f.topics[0].blocks;
  // A paragraph, two items and a closing paragraph: the indented "continued" stays in its item,
  // while the unindented "After." starts a block of its own.
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_FALSE(blocks[0].item);
  // Lines of one paragraph are joined by a single space.
  EXPECT_EQ(blocks[0].spans[0].text, "First line second line.");
  EXPECT_TRUE(blocks[1].item);
  // The link splits the item into "one ", the link itself and " continued", whose leading space
  // comes from the line join.
  ASSERT_EQ(blocks[1].spans.size(), 3u);
  EXPECT_EQ(blocks[1].spans[1].link, "b");
  EXPECT_EQ(blocks[1].spans[2].text, " continued");
  // In [[b|other text]] the id stands before the bar and the words shown after it.
  EXPECT_EQ(blocks[2].spans[0].text, "other text");
  EXPECT_EQ(blocks[2].spans[0].link, "b");
  EXPECT_FALSE(blocks[3].item);
  EXPECT_EQ(blocks[3].spans[0].text, "After.");
}

TEST(HelpFile, RejectsBrokenFilesNamingTheLine) {
  struct Case {
    const char *text, *error;
  } cases[] = {
      {"", "line 1: the file does not start"},
      {"KAVREL HELP 2\n= index I\n", "line 1:"},
      {"KAVREL HELP 1\ntext first\n= index I\n", "line 2: text before the first topic"},
      {"KAVREL HELP 1\n= a A\n", "no topic \"index\""},
      {"KAVREL HELP 1\n= index I\n= index J\n", "line 3: topic \"index\" is defined twice"},
      {"KAVREL HELP 1\n= index\n", "line 2: a topic needs an id and a title"},
      {"KAVREL HELP 1\n= index I\n\nsee [[gone]]\n", "line 4: topic \"index\" links to \"gone\""},
      {"KAVREL HELP 1\n= index I\nsee [[open\n", "line 3: a link is not closed"},
      {"KAVREL HELP 1\n= index I\nsee [[|x]]\n", "line 3: a link is not closed"},
  };
  for (const Case &c : cases) {
    File f;
    std::string error;
    EXPECT_FALSE(host::help::Parse(c.text, &f, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST(HelpFile, MissingFileIsNamedInTheError) {
  File f;
  std::string error;
  EXPECT_FALSE(host::help::Load("/nonexistent/kavrel.hlp", &f, &error));
  EXPECT_NE(error.find("/nonexistent/kavrel.hlp"), std::string::npos);
}

}  // namespace
