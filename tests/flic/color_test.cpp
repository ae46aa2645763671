// SPDX-License-Identifier: MIT
// COLOR_256 and COLOR_64 into the colour table.
#include <gtest/gtest.h>

#include <map>

#include "bytes.h"
#include "testutil.h"

using namespace flictest;
using flicw::Bytes;

namespace {

// Decodes colour chunks into a table whose bytes are known beforehand and checks all 256 entries
// after each case. A case lists just the entries that should change; the rest are compared with a
// copy taken before the call. Entry holds red, green, blue as the payload orders them, while the
// table stores blue, green, red and a reserved byte.
struct Entry {
  BYTE r, g, b;
  bool operator==(const Entry &) const = default;
};

}  // namespace

TEST(ColorChunk, WritesEntries) {
  Bytes all;  // one packet, skip 0, count byte 0: 256 colours
  std::map<int, Entry> allWant;
  for (int i = 0; i < 256; ++i) {
    all = Cat({all, B({i, 255 - i, i / 2})});
    allWant[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2)};
  }
  // After 256 colours the position is back at 0, so skip 5 lands on entry 5.
  std::map<int, Entry> wrapWant = allWant;
  wrapWant[5] = {7, 7, 7};
  // COLOR_64 values are multiplied by 4 and cut to a byte: 63 gives 252, 65 gives 260 - 256 = 4.
  // In the case past the last entry the first packet ends at position 257, so skip 3 makes 260,
  // which wraps to entry 4.
  struct Case {
    const char *name;
    int16_t type;
    Bytes payload;
    std::map<int, Entry> want;  // entries that change
  } cases[] = {
      {"256 colours", 4, Cat({W(1), B({0, 0}), all}), allWant},
      {"COLOR_64 times 4", 11, Cat({W(1), B({0, 3, 63, 0, 1, 64, 65, 255, 16, 2, 62})}),
       {{0, {252, 0, 4}}, {1, {0, 4, 252}}, {2, {64, 8, 248}}}},
      {"COLOR_256 unchanged", 4, Cat({W(1), B({7, 1, 255, 63, 64})}), {{7, {255, 63, 64}}}},
      {"skips count from the last entry", 4, Cat({W(2), B({2, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3}), B({1, 1, 9, 9, 9})}),
       {{2, {1, 1, 1}}, {3, {2, 2, 2}}, {4, {3, 3, 3}}, {6, {9, 9, 9}}}},
      {"position wraps after 256", 4, Cat({W(2), B({0, 0}), all, B({5, 1, 7, 7, 7})}), wrapWant},
      {"no packets", 4, Cat({W(0), B({0, 1, 9, 9, 9})}), {}},
      // Entries past 255 are dropped, their triples still read.
      {"past the last entry", 4, Cat({W(2), B({254, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3}), B({3, 1, 8, 8, 8})}),
       {{254, {1, 1, 1}}, {255, {2, 2, 2}}, {4, {8, 8, 8}}}},
      {"payload ends inside a packet", 4, Cat({W(1), B({0, 3, 5, 5, 5, 6, 6})}), {{0, {5, 5, 5}}}},
  };
  for (const auto &c : cases) {
    Surface s(8, 2);
    // The colour table follows the 40-byte bitmap header.
    BYTE *table = s.bi() + 40;
    for (int i = 0; i < 1024; ++i) table[i] = static_cast<BYTE>(0x40 + i % 4);  // reserved bytes 0x43
    std::vector<BYTE> before(table, table + 1024);
    Fli_DoColorChunk(c.payload.data(), s.bi(), c.type, c.payload.data() + c.payload.size());
    for (int i = 0; i < 256; ++i) {
      const BYTE *e = s.entry(i);
      auto it = c.want.find(i);
      Entry old{before[4 * i + 2], before[4 * i + 1], before[4 * i]};
      EXPECT_EQ((Entry{e[2], e[1], e[0]}), it == c.want.end() ? old : it->second) << c.name << " entry " << i;
      EXPECT_EQ(e[3], 0x43) << c.name << " reserved byte " << i;
    }
    EXPECT_TRUE(s.Intact(false)) << c.name;
  }
}
