// SPDX-License-Identifier: MIT
// wsprintf: conversions, 16-bit arguments, and the output bound.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/api/user.h"

namespace {

// Checks the text wsprintf formats, the count it returns and the bound on what it writes. The
// conversions share one output buffer; the bound test puts guard bytes behind a full-sized one, so
// a write just past the limit shows.
TEST(Wsprintf, Conversions) {
  char out[WSPRINTF_LIMIT];
  struct Case {
    std::string got, want;
  };
  // Each call overwrites out, so the result is copied into a string before the next case is
  // formatted.
  auto f = [&](auto... args) {
    wsprintf(out, args...);
    return std::string(out);
  };
  const char *name = "C:\\ANIM\\A.FLI";
  // 40000 does not fit a signed 16-bit value, so %d gives 40000 - 65536 = -25536, while %u keeps
  // 65535.
  const Case cases[] = {
      {f("Can't open file '%ls'", name), "Can't open file 'C:\\ANIM\\A.FLI'"},
      {f("Kavrel [%s]", "a.fli"), "Kavrel [a.fli]"},
      {f("%d %d %u", -5, 40000, 65535), "-5 -25536 65535"},  // %d takes 16 bits
      {f("%ld %lu", int32_t(-70000), uint32_t(4000000000u)), "-70000 4000000000"},
      {f("%x %X %#x %04x", 0xBEEF, 0xbeef, 255, 10), "beef BEEF 0xff 000a"},
      {f("[%5d][%-5d][%05d]", 42, 42, -42), "[   42][42   ][-0042]"},
      {f("[%6s][%-6s][%.2s]", "ab", "ab", "abc"), "[    ab][ab    ][ab]"},
      {f("%c%c 100%%", 'o', 'k'), "ok 100%"},
      {f("%q stays", 1), "%q stays"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.want);
  // The count leaves out the terminating null.
  EXPECT_EQ(wsprintf(out, "%s", "abc"), 3);
}

TEST(Wsprintf, NeverWritesPastTheLimit) {
  std::string big(3000, 'x');
  std::vector<char> buf(WSPRINTF_LIMIT + 64, '#');
  int16_t n = wsprintf(buf.data(), "%s%s", big.c_str(), big.c_str());
  // One byte of the limit is kept for the null, so cut-off output returns the length actually
  // stored, not the 6000 characters asked for.
  EXPECT_EQ(n, WSPRINTF_LIMIT - 1);
  EXPECT_EQ(std::strlen(buf.data()), size_t(WSPRINTF_LIMIT - 1));
  for (size_t i = WSPRINTF_LIMIT; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << i;
  // A width cannot push it past either.
  n = wsprintf(buf.data(), "%999999d", 1);
  EXPECT_LT(n, WSPRINTF_LIMIT);
  for (size_t i = WSPRINTF_LIMIT; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << i;
}

}  // namespace
