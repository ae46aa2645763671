// SPDX-License-Identifier: MIT
// What a user sees of the resources: the menus the window shows and the
// About box as it opens, against the texts the program is described with;
// the icon; the first window as created.
#include <gtest/gtest.h>

#include <set>

#include "fixture.h"
#include "host/backends/headless/backend.h"
#include "probe.h"

namespace {

// What the program handed the screen: the main window's menu and icon, and
// each dialog opened.
struct Shown {
  const MENURES *menu = nullptr;
  const ICONRES *icon = nullptr;
  std::vector<host::DialogRequest> dialogs;
};

class ShowingBackend : public host::headless::HeadlessBackend {
 public:
  ShowingBackend(const probe::Script &script, host::headless::Run *run, Shown *shown)
      : HeadlessBackend(script, {}, run), shown_(shown) {}
  void WindowCreated(const host::WindowInfo &info) override {
    if (info.owner == 0 && shown_->menu == nullptr) {
      shown_->menu = info.menu;
      shown_->icon = info.icon;
    }
    HeadlessBackend::WindowCreated(info);
  }
  void OpenDialog(int request, const host::DialogRequest &req) override {
    shown_->dialogs.push_back(req);
    HeadlessBackend::OpenDialog(request, req);
  }

 private:
  Shown *shown_;
};

struct Item {
  std::string menu, text;
  UINT id;
};

// The menus the window shows, each item that has a text, in their order.
std::vector<Item> MenuItems(const MENURES *menu) {
  std::vector<Item> items;
  for (UINT p = 0; p < menu->count; p++)
    for (UINT i = 0; i < menu->popups[p].count; i++) {
      const MENUITEMRES &it = menu->popups[p].items[i];
      if (it.text != nullptr && it.text[0] != '\0')
        items.push_back({menu->popups[p].text, it.text, it.id});
    }
  return items;
}

// The menus File, Size and Help with their items stand in this order among
// what the window shows (the program adds its own between them), each with
// its command; the About box shows its caption, its lines, its OK button and
// the program's icon, which is also the window's.
TEST(Resources, TheMenusAndTheAboutBoxShowTheirTexts) {
  const Item described[] = {{"&File", "&Open...", 101},
                            {"&Size", "&Actual", 201},
                            {"&Size", "&Stretchable", 202},
                            {"&Help", "&Index", 102},
                            {"&Help", "&About Kavrel...", 100}};
  EXPECT_EQ(0, fixture::InChild([&] {
    probe::Script s;
    s.Menu(IDM_ABOUT).OnDialog().DialogOk().Close();
    host::headless::Run run;
    Shown shown;
    std::string self = probe::Self();
    char *argv[] = {self.data(), nullptr};
    auto backend = std::make_unique<ShowingBackend>(s, &run, &shown);
    host::RunProgram(1, argv, &resources, WinMain, std::move(backend));
    EXPECT_FALSE(run.stepsLeft);

    ASSERT_NE(shown.menu, nullptr);
    std::vector<Item> items = MenuItems(shown.menu);
    size_t at = 0;
    for (const Item &want : described) {
      // The text before a tab; a key may follow it.
      auto same = [&](const Item &it) {
        return it.menu == want.menu && it.text.substr(0, it.text.find('\t')) == want.text;
      };
      while (at < items.size() && !same(items[at])) at++;
      ASSERT_LT(at, items.size()) << want.text << ": missing or misplaced";
      EXPECT_EQ(items[at].id, want.id) << want.text;
    }
    EXPECT_EQ(shown.icon, &icon1);

    ASSERT_EQ(shown.dialogs.size(), 1u);
    const host::DialogRequest &about = shown.dialogs[0];
    EXPECT_STREQ(about.tmpl->caption, "About Kavrel");
    std::vector<std::string> texts;
    std::vector<const ICONRES *> icons;
    for (UINT i = 0; i < about.tmpl->count; i++) {
      if (about.icons[i] != nullptr) icons.push_back(about.icons[i]);
      else texts.push_back(about.tmpl->items[i].text);
    }
    EXPECT_EQ(texts, std::vector<std::string>({"OK", "Kavrel (TM)", "Version " KAVREL_VERSION}));
    EXPECT_EQ(icons, std::vector<const ICONRES *>{&icon1});
  }));
}

// 32 x 32 in 16 colours: a blue-and-yellow ball at the lower left, a grey
// lamp with a blue shade at the upper right, transparent elsewhere.
TEST(Resources, IconShowsBallAndLampOnATransparentGround) {
  ASSERT_EQ(icon1.width, 32);
  ASSERT_EQ(icon1.height, 32);
  // Fatal, since each value is used below as an index into the 16-colour palette.
  for (int i = 0; i < 32 * 32; i++) ASSERT_LT(icon1.pixels[i], 16);
  // Collects the distinct colours of the unmasked pixels in a rectangle whose right and bottom
  // edges are excluded: (0, 16, 16, 32) covers columns 0 to 15 of rows 16 to 31. A set mask entry
  // means transparent, and the pixel's colour is then ignored.
  auto coloursIn = [](int x0, int y0, int x1, int y1) {
    std::set<DWORD> colours;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) {
        if (!icon1.mask[y * 32 + x]) colours.insert(icon1.palette[icon1.pixels[y * 32 + x]]);
      }
    return colours;
  };
  const DWORD blue = 0x0000FF, yellow = 0xFFFF00, grey = 0x808080, silver = 0xC0C0C0;
  std::set<DWORD> ball = coloursIn(0, 16, 16, 32), lamp = coloursIn(16, 0, 32, 16);
  EXPECT_TRUE(ball.count(blue) && ball.count(yellow));
  EXPECT_TRUE(lamp.count(blue) && lamp.count(grey) && lamp.count(silver));
  // An empty set means that the whole rectangle is masked. These two corners stop two pixels short
  // of the icon's middle, so the drawings may reach slightly across it.
  EXPECT_TRUE(coloursIn(0, 0, 14, 14).empty());   // upper left
  EXPECT_TRUE(coloursIn(18, 18, 32, 32).empty());  // lower right
  int transparent = 0;
  // Mask entries are summed, so with 1 for a transparent pixel this counts them; more than 512 of
  // the 1024 are required.
  for (int i = 0; i < 32 * 32; i++) transparent += icon1.mask[i];
  EXPECT_GT(transparent, 32 * 32 / 2);
}

TEST(Resources, TheWindowIsCreatedAsItsClassAndTableSay) {
  EXPECT_EQ(0, fixture::InChild([] {
    probe::Script s;
    s.Close();
    // No command-line words, so WinMain starts without a file name and the title stays the bare
    // program name.
    probe::Run r = probe::Play({}, s);
    EXPECT_EQ(r.main.title, "Kavrel");
    EXPECT_EQ(r.main.outerWidth, 328);
    EXPECT_EQ(r.main.outerHeight, 246);
    EXPECT_EQ(r.main.clientWidth, 320);
    EXPECT_EQ(r.main.clientHeight, 200);
    for (const auto &[id, on] : r.main.checks) EXPECT_FALSE(on) << id;  // none in the resource
  }));
}

}  // namespace
