// The resources against their tables: the menu, the About box, the name
// table and the icon; the class and the first window as created.
#include <gtest/gtest.h>

#include <set>

#include "fixture.h"
#include "probe.h"

namespace {

// Checks the program's compiled-in resource tables against expected values written out in the
// tests. A resource is reached in two steps: the name table turns a type and a name, compared
// without regard to case, into an id, and the resource table turns that type and id into a data
// pointer. The result is nullptr when either step finds nothing. It comes back untyped, so the
// caller casts it to the structure that belongs to the type it asked for. The menu and About box
// tests go through this lookup, the icon test reads icon1 directly, and the last test runs WinMain
// to look at the window itself.
const void *Resource(WORD type, const char *name) {
  for (UINT i = 0; i < resources.nameCount; i++) {
    const NAMEENTRYRES &n = resources.names[i];
    if (n.type != type || strcasecmp(n.name, name) != 0) continue;
    for (UINT j = 0; j < resources.count; j++)
      if (resources.resources[j].type == type && resources.resources[j].id == n.id)
        return resources.resources[j].data;
  }
  return nullptr;
}

TEST(Resources, NameTableFindsEachResourceWithIdOne) {
  const struct {
    WORD type;
    const char *name;
  } names[] = {{RT_MENU, "KAVRELMENU"}, {RT_DIALOG, "ABOUTBOX"}, {RT_GROUP_ICON, "ICON_1"}};
  // The count must hold before the loop, which reads entries 0 to 2. Comparing by position also
  // pins the order of the table: menu, dialog, icon.
  ASSERT_EQ(resources.nameCount, 3u);
  for (UINT i = 0; i < 3; i++) {
    EXPECT_EQ(resources.names[i].type, names[i].type);
    EXPECT_EQ(resources.names[i].id, 1);
    EXPECT_STREQ(resources.names[i].name, names[i].name);
  }
  // Mixed case on purpose: the table spells these names in capitals, so a hit shows that case is
  // ignored.
  EXPECT_NE(Resource(RT_MENU, "KavrelMenu"), nullptr);
  EXPECT_NE(Resource(RT_DIALOG, "AboutBox"), nullptr);
  // For an icon the data pointer is the address of icon1 itself, which lets the icon test below
  // use that object without a lookup.
  EXPECT_EQ(Resource(RT_GROUP_ICON, "ICON_1"), &icon1);
}

// A separator is written here as an item without text and id 0.
TEST(Resources, MenuHasFileSizePlayHelpWithTheirItemsAndIds) {
  const MENURES *menu = (const MENURES *)Resource(RT_MENU, "KavrelMenu");
  ASSERT_NE(menu, nullptr);
  // Items 110 to 114 under File have no text either, but their ids are not 0, so they are not
  // separators.
  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, UINT>>>> want = {
      {"&File", {{"&Open...", 101}, {"", 110}, {"", 111}, {"", 112}, {"", 113}, {"", 114}}},
      {"&Size",
       {{"&Actual", 201}, {"&Stretchable", 202}, {"&Double", 203}, {"&Triple", 204}, {"", 0},
        {"&Keep aspect", 205}, {"&Correct aspect", 206}, {"", 0}, {"&Fullscreen\tF11", 207}}},
      {"&Play",
       {{"&Pause\tSpace", 301}, {"&Next frame\tRight", 302}, {"P&revious frame\tLeft", 303},
        {"&First frame\tHome", 304}, {"&Last frame\tEnd", 305}, {"", 0},
        {"&Classic pace", 311}, {"File's own &speed", 312}, {"", 0},
        {"Slo&wer\t[", 313}, {"F&aster\t]", 314}, {"", 0},
        {"Next f&ile\tPgDn", 321}, {"Previous fil&e\tPgUp", 322}}},
      {"&Help", {{"&Index", 102}, {"&About Kavrel...", 100}}},
  };
  ASSERT_EQ(menu->count, want.size());
  for (size_t p = 0; p < want.size(); p++) {
    EXPECT_EQ(menu->popups[p].text, want[p].first);
    // A fatal check, because the inner loop indexes the popup's items by the expected count.
    ASSERT_EQ(menu->popups[p].count, want[p].second.size());
    for (size_t i = 0; i < want[p].second.size(); i++) {
      const char *text = menu->popups[p].items[i].text;
      // An item's text may be a null pointer; it is compared as an empty string.
      EXPECT_EQ(text ? text : "", want[p].second[i].first);
      EXPECT_EQ(menu->popups[p].items[i].id, want[p].second[i].second);
    }
  }
}

TEST(Resources, AboutBoxTemplate) {
  const DLGRES *d = (const DLGRES *)Resource(RT_DIALOG, "AboutBox");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->style, 0x00C80080u);
  EXPECT_EQ(std::vector<int>({d->x, d->y, d->cx, d->cy}), std::vector<int>({47, 15, 198, 185}));
  EXPECT_STREQ(d->caption, "About Kavrel");
  const struct {
    const char *cls;
    int16_t id;
    DWORD style;
    int16_t x, y, cx, cy;
    const char *text;
  } items[] = {
      {"button", 1, 0x50020000, 125, 143, 32, 14, "OK"},
      {"static", -1, 0x50000003, 10, 6, 16, 16, "ICON_1"},
      {"static", -1, 0x50020000, 80, 9, 38, 9, "Kavrel (TM)"},
      {"static", -1, 0x50020000, 79, 24, 39, 9, "Version 2.8"},
  };
  ASSERT_EQ(d->count, 4u);
  for (UINT i = 0; i < 4; i++) {
    const DLGITEMRES &it = d->items[i];
    EXPECT_STREQ(it.className, items[i].cls);
    EXPECT_EQ(it.id, items[i].id);
    EXPECT_EQ(it.style, items[i].style);
    EXPECT_EQ(std::vector<int>({it.x, it.y, it.cx, it.cy}),
              std::vector<int>({items[i].x, items[i].y, items[i].cx, items[i].cy}));
    EXPECT_STREQ(it.text, items[i].text);
  }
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
