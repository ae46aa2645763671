// SPDX-License-Identifier: MIT
// Opening files as people do, through the real WinMain: drops, the files
// opened last on the File menu, and the list of files that PgDn and PgUp
// walk (the command line's words, or the animations of the file's folder).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fixture.h"
#include "probe.h"

using fixture::InChild;
using probe::Live;
using probe::Play;
using probe::Script;

namespace {

namespace fs = std::filesystem;

// A folder of its own under the test's temporary folder holding files of
// one colour each: file i (from 0) shows palette entry i + 1 everywhere.
struct Folder {
  std::string dir;
  explicit Folder(const std::string &name) {
    dir = fs::path(fixture::WriteTemp(name + ".marker", {})).parent_path().string() + "/" + name;
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  std::string Add(const std::string &name, int colour) const {
    std::string path = dir + "/" + name;
    fixture::Bytes b = fixture::Fli(8, 4, 1, {{fixture::Palette(fixture::KColour),
                                               fixture::Fill(8, 4, uint8_t(colour))}});
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return path;
  }
};

// The picture shows colour k everywhere.
bool Shows(const Live &live, int k) {
  if (live.main.pixels.empty()) return false;
  for (uint32_t px : live.main.pixels)
    if (px != fixture::KColour(k)) return false;
  return true;
}

// One user action: a key, a menu command, files dropped on the window, or
// a file chosen in File > Open; when it fails, its message box is dismissed.
// None of them (kStart): the state the program starts in.
struct Act {
  UINT key = 0, menu = 0;
  std::vector<std::string> drop;
  std::string open;
  bool fails = false;
};
Act K(UINT vk) { return {vk, 0, {}, "", false}; }
Act M(UINT id) { return {0, id, {}, "", false}; }
Act D(const std::vector<std::string> &paths) { return {0, 0, paths, "", false}; }
Act O(const std::string &path) { return {0, 0, {}, path, false}; }
Act Fails(Act a) {
  a.fails = true;
  return a;
}
const Act kStart;

// The title, and the colour the whole picture shows.
struct State {
  std::string title;
  int colour;
};

typedef std::vector<std::pair<Act, State>> Steps;

void Add(Script &s, const Steps &steps) {
  for (const auto &[a, want] : steps) {
    if (a.key) s.Key(a.key);
    else if (a.menu) s.Menu(a.menu);
    else if (!a.drop.empty()) s.Drop(a.drop);
    else if (!a.open.empty()) s.Menu(IDM_OPEN).OnFileDialog().AnswerFile(a.open);
    if (a.fails) s.OnMessageBox().DismissMessageBox();
    s.Call([want](const Live &live) {
      EXPECT_EQ(live.main.title, want.title);
      EXPECT_TRUE(Shows(live, want.colour)) << "not colour " << want.colour;
    });
  }
}

// The command line's words each naming a file are a list in their order;
// PgDn and PgUp (and the Play menu's items) walk it, round at the ends.
TEST(FileList, TheCommandLinesFilesInTheirOrder) {
  EXPECT_EQ(0, InChild([] {
    Folder f("list");
    std::string c = f.Add("c.fli", 3), a = f.Add("a.fli", 1), b = f.Add("b flc.flc", 2);
    Script s;
    Add(s, {{kStart, {"Kavrel [c.fli] (1 of 3)", 3}},
            {K(VK_NEXT), {"Kavrel [a.fli] (2 of 3)", 1}},
            {M(IDM_NEXTFILE), {"Kavrel [b flc.flc] (3 of 3)", 2}},
            {K(VK_NEXT), {"Kavrel [c.fli] (1 of 3)", 3}},
            {K(VK_PRIOR), {"Kavrel [b flc.flc] (3 of 3)", 2}},
            {M(IDM_PREVFILE), {"Kavrel [a.fli] (2 of 3)", 1}}});
    s.EnterMenu().Call([](const Live &live) {
      auto grayed = live.main.grayed;
      EXPECT_FALSE(grayed[IDM_NEXTFILE]);
      EXPECT_FALSE(grayed[IDM_PREVFILE]);
    });
    s.Close();
    probe::Run r = Play({c, a, b}, s);
    EXPECT_FALSE(r.stepsLeft);
    EXPECT_TRUE(r.messageBoxes.empty());
  }));
}

// The classic rule first: a whole command line that names a file is that
// one file, blanks and all; words none of which can play are one name.
TEST(FileList, AWholeCommandLineNamingAFileIsOneFile) {
  EXPECT_EQ(0, InChild([] {
    Folder f("blanks");
    f.Add("x y.fli", 1);
    f.Add("x", 2);  // the first word names a file, but so does the whole line
    {
      Script s;
      s.Call([](const Live &live) { EXPECT_EQ(live.main.title, "Kavrel [x y.fli]"); }).Close();
      probe::Run r = Play({f.dir + "/x", "y.fli"}, s);
      EXPECT_TRUE(r.messageBoxes.empty());
    }
    {
      Script s;
      s.OnMessageBox().DismissMessageBox().Close();
      probe::Run r = Play({f.dir + "/gone.fli", f.dir + "/missing.fli"}, s);
      probe::ExpectOneError(r, "Can't open file '" + f.dir + "/gone.fli " + f.dir + "/missing.fli'");
      EXPECT_EQ(r.main.title, "Kavrel");
    }
  }));
}

// Writes bytes that are no animation.
void Junk(const std::string &path) {
  FILE *junk = std::fopen(path.c_str(), "wb");
  std::fputs("no animation", junk);
  std::fclose(junk);
}

// Words given together: each file that can play and each folder's
// animations (in name order) are the list; what cannot play is said once,
// beside the file that plays, without a message to dismiss. Only with
// nothing to play does a message come.
TEST(FileList, GivenWordsAndFoldersPlayWhatCan) {
  EXPECT_EQ(0, InChild([] {
    Folder f("given");
    std::string a = f.Add("a.fli", 1), c = f.Add("c.fli", 3), bad = f.dir + "/bad.fli",
                missing = f.dir + "/missing.fli", sub = f.dir + "/sub", empty = f.dir + "/empty";
    Junk(bad);
    fs::create_directories(sub);
    fs::create_directories(empty);
    f.Add("sub/s10.fli", 5), f.Add("sub/s2.flc", 4), f.Add("sub/s3.FLX", 6), f.Add("sub/s4.flh", 7);
    f.Add("sub/notes.txt", 8);
    fs::create_directories(sub + "/deeper.fli");
    const struct {
      std::vector<std::string> args;
      std::string title;
      int colour;
      std::string message;  // the one message box, or none
    } cases[] = {
        {{a, missing, c}, "Kavrel [a.fli] (1 of 2) - skipped missing.fli: no such file or directory", 1, ""},
        {{missing, bad, c},
         "Kavrel [c.fli] - skipped missing.fli: no such file or directory, and 1 more", 3, ""},
        {{sub}, "Kavrel [s2.flc] (1 of 4)", 4, ""},
        {{sub + "/"}, "Kavrel [s2.flc] (1 of 4)", 4, ""},
        {{c, sub}, "Kavrel [c.fli] (1 of 5)", 3, ""},
        {{empty, a}, "Kavrel [a.fli] - skipped empty: no animations in the folder", 1, ""},
        {{empty}, "Kavrel", 0, "Can't open file '" + empty + "'\nNo animations in the folder"},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.args[0] + " ... " + c.title);
      Script s;
      if (!c.message.empty()) s.OnMessageBox().DismissMessageBox();
      s.Call([&c](const Live &live) {
        EXPECT_EQ(live.main.title, c.title);
        if (c.colour) {
          EXPECT_TRUE(Shows(live, c.colour)) << "not colour " << c.colour;
        }
      });
      s.Close();
      probe::Run r = Play(c.args, s);
      EXPECT_FALSE(r.stepsLeft);
      if (c.message.empty()) {
        EXPECT_TRUE(r.messageBoxes.empty());
      } else {
        probe::ExpectOneError(r, c.message);
      }
    }
  }));
}

// A file of the list that cannot play is left out, and the title says what
// the move passed over until the next move; no message stops the walk.
TEST(FileList, AWalkSkipsWhatCannotPlayWithANoteInTheTitle) {
  EXPECT_EQ(0, InChild([] {
    Folder f("skip");
    std::string a = f.Add("a.fli", 1), e = f.dir + "/e.fli";
    f.Add("d.fli", 4), f.Add("e.fli", 5);
    Junk(f.dir + "/b.fli");
    Junk(f.dir + "/c.fli");
    const std::string note = " - skipped e.fli: not an FLI or FLC animation";
    Script s;
    Add(s, {{kStart, {"Kavrel [a.fli]", 1}},
            {K(VK_NEXT), {"Kavrel [d.fli] (2 of 3) - skipped b.fli: not an FLI or FLC animation, and 1 more", 4}},
            {K(VK_NEXT), {"Kavrel [e.fli] (3 of 3)", 5}}});
    s.Call([e](const Live &) { Junk(e); });  // a file that goes bad while listed
    Add(s, {{K(VK_PRIOR), {"Kavrel [d.fli] (2 of 3)", 4}},
            {K(VK_NEXT), {"Kavrel [a.fli] (1 of 2)" + note, 1}},
            {K(VK_SPACE), {"Kavrel [a.fli] (1 of 2)" + note + " - frame 1 of 1, paused", 1}},
            {K(VK_NEXT), {"Kavrel [d.fli] (2 of 2)", 4}}});
    s.Close();
    probe::Run r = Play({a}, s);
    EXPECT_FALSE(r.stepsLeft);
    EXPECT_TRUE(r.messageBoxes.empty());
  }));
}

// One file makes the list the animations of its folder in name order (a2
// before a10, capitals as small letters), other files left out; the place
// shows in the title once the list is walked.
TEST(FileList, OneFileWalksTheAnimationsOfItsFolder) {
  EXPECT_EQ(0, InChild([] {
    Folder f("archive");
    f.Add("a10.fli", 4), f.Add("B.FLC", 5), f.Add("a2.flc", 3), f.Add("a1.fli", 2);
    f.Add("notes.txt", 6);
    fs::create_directories(f.dir + "/sub.fli");
    Script s;
    Add(s, {{kStart, {"Kavrel [a2.flc]", 3}},
            {K(VK_NEXT), {"Kavrel [a10.fli] (3 of 4)", 4}},
            {K(VK_NEXT), {"Kavrel [B.FLC] (4 of 4)", 5}},
            {K(VK_NEXT), {"Kavrel [a1.fli] (1 of 4)", 2}}});
    s.Close();
    probe::Run r = Play({f.dir + "/a2.flc"}, s);
    EXPECT_FALSE(r.stepsLeft);
    EXPECT_TRUE(r.messageBoxes.empty());
  }));
}

// Dropped on the window, one file opens as File > Open would (its folder
// the list, the files opened last), several are the list, and so is a
// folder's animations; a failing one keeps what plays.
TEST(Drop, OpensAsFileOpenWould) {
  EXPECT_EQ(0, InChild([] {
    Folder f("drop");
    std::string a = f.Add("a.fli", 1), b = f.Add("b.fli", 2), c = f.Add("c.fli", 3);
    fs::create_directories(f.dir + "/sub");
    std::string s2 = f.Add("sub/s2.fli", 4);
    f.Add("sub/s1.flc", 5);
    Script s;
    Add(s, {{D({b}), {"Kavrel [b.fli]", 2}},
            {K(VK_NEXT), {"Kavrel [c.fli] (3 of 3)", 3}},
            {Fails(D({f.dir + "/gone.fli"})), {"Kavrel [c.fli] (3 of 3)", 3}},
            {D({c, a}), {"Kavrel [c.fli] (1 of 2)", 3}},
            {K(VK_NEXT), {"Kavrel [a.fli] (2 of 2)", 1}},
            {D({f.dir + "/sub"}), {"Kavrel [s1.flc] (1 of 2)", 5}},
            {K(VK_NEXT), {"Kavrel [s2.fli] (2 of 2)", 4}},
            {D({f.dir + "/gone.fli", s2}),
             {"Kavrel [s2.fli] - skipped gone.fli: no such file or directory", 4}}});
    s.Close();
    probe::Run r = Play({}, s);
    EXPECT_FALSE(r.stepsLeft);
    probe::ExpectOneError(r, "Can't open file '" + f.dir + "/gone.fli'\nNo such file or directory");
    EXPECT_EQ(r.settings["Recent/File1"], s2);
    EXPECT_EQ(r.settings["Recent/File2"], f.dir + "/sub/s1.flc");
    EXPECT_EQ(r.settings["Recent/File3"], c);
    EXPECT_EQ(r.settings["Recent/File4"], b);
  }));
}

// The text of the File menu's item n for name: "&n name".
std::string Item(int n, const std::string &name) {
  std::string text(1, '&');
  text.push_back(char('0' + n));
  text.push_back(' ');
  return text.append(name);
}

// The File menu holds the five files opened last, newest first, with the
// mnemonics 1 to 5; they are remembered, and choosing one opens it.
TEST(RecentFiles, TheFiveOpenedLastAreOnTheFileMenu) {
  EXPECT_EQ(0, InChild([] {
    Folder f("recent");
    std::vector<std::string> names;
    const char *leaves[] = {"r0.fli", "r1.fli", "r2.fli", "r3.fli", "r4.fli", "r5.fli", "r6&.fli"};
    for (int i = 0; i < 7; i++) names.push_back(f.Add(leaves[i], i + 1));
    Script s;
    Steps opened;
    for (int i = 1; i < 7; i++)
      opened.push_back({O(names[i]), {"Kavrel [" + std::string(leaves[i]) + "]", i + 1}});
    opened.push_back({O(names[3]), {"Kavrel [r3.fli]", 4}});  // again: it moves to the top
    Add(s, opened);
    s.Call([&](const Live &live) {
      const int order[] = {3, 6, 5, 4, 2};
      for (int i = 0; i < 5; i++) {
        std::string name = names[order[i]];
        if (order[i] == 6) name = f.dir + "/r6&&.fli";
        EXPECT_EQ(live.main.menuTexts.at(IDM_RECENT + i), Item(i + 1, name));
      }
    });
    Add(s, {{M(IDM_RECENT + 4), {"Kavrel [r2.fli]", 3}}});
    s.Close();
    probe::Run r = Play({names[0]}, s);
    EXPECT_FALSE(r.stepsLeft);
    EXPECT_EQ(r.settings.at("Recent/File1"), names[2]);
    EXPECT_EQ(r.settings.at("Recent/File5"), names[4]);

    // The next run shows them from the start.
    Script next;
    next.Call([&](const Live &live) {
      EXPECT_EQ(live.main.menuTexts.at(IDM_RECENT), Item(1, names[2]));
      EXPECT_EQ(live.main.menuTexts.at(IDM_RECENT + 1), Item(2, names[3]));
    });
    next.Close();
    host::headless::Options o;
    o.settings = r.settings;
    EXPECT_FALSE(Play({}, next, o).stepsLeft);
  }));
}

// The files opened last are kept by their absolute names, once each
// whatever name opened them (relative, with "..", through a link), and open
// from any folder.
TEST(RecentFiles, AreKeptByTheirAbsoluteNamesOnce) {
  EXPECT_EQ(0, InChild([] {
    Folder f("absolute");
    std::string r = fs::canonical(f.Add("r.fli", 1)).string(), q = fs::canonical(f.Add("q.fli", 2)).string();
    fs::create_symlink("r.fli", f.dir + "/link.fli");
    ASSERT_EQ(chdir(f.dir.c_str()), 0);
    Script s;
    Add(s, {{kStart, {"Kavrel [r.fli]", 1}},
            {O("q.fli"), {"Kavrel [q.fli]", 2}},
            {O("./r.fli"), {"Kavrel [r.fli]", 1}},
            {O("../absolute/link.fli"), {"Kavrel [link.fli]", 1}}});
    s.Close();
    probe::Run run = Play({"r.fli"}, s);
    EXPECT_FALSE(run.stepsLeft);
    EXPECT_EQ(run.settings["Recent/File1"], r);
    EXPECT_EQ(run.settings["Recent/File2"], q);
    EXPECT_EQ(run.settings.count("Recent/File3"), 0u);

    ASSERT_EQ(chdir("/"), 0);
    Script next;
    Add(next, {{M(IDM_RECENT + 1), {"Kavrel [q.fli]", 2}}});
    next.Close();
    host::headless::Options o;
    o.settings = run.settings;
    probe::Run later = Play({}, next, o);
    EXPECT_FALSE(later.stepsLeft);
    EXPECT_TRUE(later.messageBoxes.empty());
  }));
}

}  // namespace
