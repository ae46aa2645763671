// SPDX-License-Identifier: MIT
// Modal UI: dialog boxes, message boxes and the file-open dialog run the
// layer's loop, so the owner's timers go on; activation moves and returns.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "fake_backend.h"
#include "host/shell/filter.h"
#include "host/testing.h"
#include "test_resources.h"

namespace {

// Each modal call in these tests blocks until it is answered, so the answer has to come from
// inside it: a hook on the fake backend, onMessage or onModal, pushes an event to f->events while
// the layer's loop is running. Afterwards the tests compare the return value, the messages
// gathered in f->seen and the active window with what is expected. The dialog procedure has no
// other way to reach the test, so it reports through the variables below. The last test matches
// file name patterns and needs no window.
std::vector<Seen> dialogCommands;
bool ownerEnabledInDialog = true;
HWND owner = 0;

BOOL TestDlgProc(HWND d, UINT m, WPARAM w, LPARAM) {
  if (m == WM_INITDIALOG) return TRUE;
  if (m == WM_COMMAND) {
    dialogCommands.push_back({d, m, w, 0});
    // Sampled before EndDialog, because the owner has to be disabled while the dialog is up and
    // enabled again once DialogBox has returned.
    ownerEnabledInDialog = host::IsWindowEnabled(owner);
    // The 10 tells the dialog's result apart from the bare button id: IDOK (1) comes back as 11
    // and IDCANCEL (2) as 12.
    EndDialog(d, static_cast<int16_t>(w + 10));
    return TRUE;
  }
  return FALSE;
}

// Callers pass the size f->seen had just before the modal call, so earlier ticks are not counted.
// The comparison adds 0 or 1 to the sum.
unsigned TimersSeen(const FakeBackend *f, size_t from) {
  unsigned n = 0;
  for (size_t i = from; i < f->seen.size(); ++i) n += f->seen[i].msg == WM_TIMER;
  return n;
}

TEST(Modal, DialogTakesActivationTurnsButtonsIntoCommandsAndGivesItBack) {
  using E = host::Event;
  // A button press must arrive as that button's own id, while Escape and the close box must both
  // arrive as IDCANCEL.
  struct Case { E::Kind press; WPARAM command; } cases[] = {
      {E::kDialogCommand, IDOK}, {E::kDialogEscape, IDCANCEL}, {E::kDialogClose, IDCANCEL}};
  for (const Case &c : cases) {
    FakeBackend *f = InstallFake(&testres::kModule);
    owner = MakeWindow();
    ShowWindow(owner, SW_SHOWNORMAL);
    SetTimer(owner, 1, 1, nullptr);
    dialogCommands.clear();
    // Taken after ShowWindow, so the owner's first activation stays out of the WM_ACTIVATE list
    // compared below.
    size_t start = f->seen.size();
    // The dialog is answered after three ticks of the owner's timer.
    f->onMessage = [f, c, start](const Seen &s) {
      // The test for WM_TIMER keeps other messages that arrive while the count stands at 3 from
      // pushing a second answer.
      if (s.msg == WM_TIMER && TimersSeen(f, start) == 3) {
        // IDOK goes along with all three kinds, so the IDCANCEL expected for Escape and close has
        // to be chosen by the layer.
        f->events.push_back(Ev(c.press, f->dialogs.back().dialog, IDOK));
      }
    };
    // The resource table spells this name TESTBOX, so the call also relies on a lookup that
    // ignores case.
    int16_t r = DialogBox(host::kInstance, "testbox", owner, TestDlgProc);
    EXPECT_EQ(r, int16_t(c.command + 10));
    ASSERT_EQ(dialogCommands.size(), 1u);
    EXPECT_EQ(dialogCommands[0].wParam, c.command);
    EXPECT_FALSE(ownerEnabledInDialog);
    EXPECT_TRUE(host::IsWindowEnabled(owner));
    EXPECT_EQ(host::ActiveWindow(), owner);
    // Exactly three: the answer given on the third tick ends the loop before a fourth is
    // delivered.
    EXPECT_EQ(TimersSeen(f, start), 3u);
    ASSERT_EQ(f->dialogs.size(), 1u);
    EXPECT_EQ(f->dialogs[0].icons[1], &testres::kIcon);  // the SS_ICON static's icon
    std::vector<WPARAM> ownerActivations;
    for (size_t i = start; i < f->seen.size(); ++i)
      if (f->seen[i].hwnd == owner && f->seen[i].msg == WM_ACTIVATE)
        ownerActivations.push_back(f->seen[i].wParam);
    // The order matters: the owner loses activation when the dialog opens and regains it when the
    // dialog closes.
    EXPECT_EQ(ownerActivations, (std::vector<WPARAM>{WA_INACTIVE, WA_ACTIVE}));
  }
  // A template name that is not in the module gives -1, which neither 11 nor 12 can be mistaken
  // for.
  EXPECT_EQ(DialogBox(host::kInstance, "NoSuchBox", owner, TestDlgProc), -1);
}

TEST(Modal, MessageBoxIsModalAndReturnsOk) {
  FakeBackend *f = InstallFake();
  owner = MakeWindow();
  ShowWindow(owner, SW_SHOWNORMAL);
  // The box is answered as soon as it is requested, with the same request number, so the waiting
  // call can tell that the event is meant for it.
  f->onModal = [f](int request, HWND) {
    host::Event e = Ev(host::Event::kMessageBoxClosed);
    e.request = request;
    f->events.push_back(e);
  };
  EXPECT_EQ(MessageBox(owner, "Can't create palette", "Error", MB_ICONHAND), IDOK);
  ASSERT_EQ(f->boxes.size(), 1u);
  EXPECT_EQ(f->boxes[0].text, "Can't create palette");
  EXPECT_EQ(f->boxes[0].caption, "Error");
  EXPECT_EQ(f->boxes[0].style, UINT(MB_ICONHAND));
  EXPECT_EQ(host::ActiveWindow(), owner);
}

TEST(Modal, TimersFireBehindTheFileOpenDialog) {
  // Description and pattern alternate, each ended by a null. The literal's own terminator supplies
  // the extra null that ends the list.
  const char filter[] = "Flies (*.FLI)\0*.FLI\0Flics (*.FLC)\0*.FLC\0";
  struct Case {
    std::string answer;  // empty: cancel
    // The third answer has 201 characters and must be refused at a limit of 128, although the
    // 256-byte buffer could hold it.
    DWORD maxFile;
    BOOL result;
  } cases[] = {{"sub/x.fli", 128, TRUE}, {"", 128, FALSE}, {"/" + std::string(200, 'a'), 128, FALSE}};
  for (const Case &c : cases) {
    FakeBackend *f = InstallFake();
    owner = MakeWindow();
    ShowWindow(owner, SW_SHOWNORMAL);
    SetTimer(owner, 1, 1, nullptr);
    size_t start = f->seen.size();
    int request = 0;
    // The request number is only remembered here; the answer follows on the fifth tick, which
    // shows that timers run while the dialog is open.
    f->onModal = [&request](int r, HWND) { request = r; };
    f->onMessage = [&, f, start](const Seen &s) {
      if (s.msg != WM_TIMER || TimersSeen(f, start) != 5) return;
      host::Event e = Ev(c.answer.empty() ? host::Event::kFileCancelled : host::Event::kFileChosen);
      e.request = request;
      e.path = c.answer;
      f->events.push_back(e);
    };
    char file[256] = "";
    OPENFILENAME ofn = {};
    ofn.lStructSize = 72;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = c.maxFile;
    EXPECT_EQ(GetOpenFileName(&ofn), c.result) << c.answer;
    EXPECT_EQ(TimersSeen(f, start), 5u);
    ASSERT_EQ(f->fileRequests.size(), 1u);
    const host::FileDialogRequest &q = f->fileRequests[0];
    ASSERT_EQ(q.filters.size(), 2u);
    EXPECT_EQ(q.filters[1], (std::pair<std::string, std::string>{"Flics (*.FLC)", "*.FLC"}));
    EXPECT_EQ(q.filterIndex, 1u);
    EXPECT_EQ(q.maxPath, c.maxFile);
    if (c.result) {
      // The answer is a relative path, but the caller must get it joined to the current directory.
      std::string want = (std::filesystem::current_path() / "sub/x.fli").string();
      EXPECT_EQ(std::string(file), want);
      // "x.fli" has five characters, so the file name starts five before the end of the path.
      EXPECT_EQ(ofn.nFileOffset, want.size() - 5);
    } else {
      EXPECT_EQ(file[0], '\0');  // nothing written
    }
  }
}

TEST(Filter, MatchesWithoutRegardToCase) {
  // The whole name has to match, so "a.fli.bak" fails "*.FLI". A semicolon separates alternatives,
  // and "*.*" needs a real dot, so "noext" fails it.
  struct Case { const char *patterns, *name; bool match; } cases[] = {
      {"*.FLI", "a.fli", true},      {"*.FLI", "A.FLI", true},     {"*.FLI", "a.flc", false},
      {"*.FLI", "a.fli.bak", false}, {"*.fli;*.FLC", "b.Flc", true}, {"a?c.*", "ABC.x", true},
      {"*.*", "noext", false},       {"*", "noext", true},
  };
  for (const Case &c : cases) EXPECT_EQ(host::FilterMatches(c.patterns, c.name), c.match)
      << c.patterns << " " << c.name;
}

}  // namespace
