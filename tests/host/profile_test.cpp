// SPDX-License-Identifier: MIT
// Settings by section and key through a WinMain run headless: numbers,
// strings, removal, and what one run leaves for the next.
#include <gtest/gtest.h>

#include <string>

#include "host/api/windows.h"
#include "host/backends/headless/headless.h"
#include "test_resources.h"

namespace {

// Runs profile calls inside a WinMain on the headless backend. RunBody stores a test's lambda in
// gBody and BodyMain calls it, so the calls happen while the layer is set up. Settings go in as a
// map keyed "section/key" and come back in the Run, which lets a test seed them, inspect them or
// hand them to a second run.
std::function<void()> gBody;  // what the WinMain does

int16_t BodyMain(HINSTANCE, HINSTANCE, LPSTR, int16_t) {
  gBody();
  return 0;
}

host::headless::Run RunBody(std::function<void()> body,
                            std::map<std::string, std::string> settings = {}) {
  // Set before the run, since BodyMain has no parameter to receive it. The lambdas capture locals
  // by reference, so they may be called only while their test is still running.
  gBody = std::move(body);
  host::headless::Options options;
  options.settings = std::move(settings);
  return host::headless::RunWinMain({"profile"}, &testres::kModule, BodyMain, {}, options);
}

TEST(Profile, NumbersAreReadAsTheyWereWrittenAndAnythingElseGivesTheDefault) {
  // A value outside the 16-bit range gives the default and is neither wrapped nor clamped: 32767
  // is read, 32768 gives -7. Trailing letters spoil the whole number, so "12ab" does not give 12.
  const struct {
    const char *value;  // nullptr: not set
    int16_t expected;   // with default -7
  } cases[] = {{"202", 202}, {"-3", -3}, {"0", 0},      {"32767", 32767}, {"32768", -7},
               {"-32769", -7}, {"", -7}, {"12ab", -7}, {"ab", -7},       {nullptr, -7}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(not set)");
    std::map<std::string, std::string> start;
    // A null value leaves the key out, while "" stores it empty; both must give the default.
    if (c.value) start["Kavrel/N"] = c.value;
    int16_t got = 0;
    RunBody([&] { got = GetProfileInt("Kavrel", "N", -7); }, start);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Profile, StringsAreCutToTheBufferAndNullRemovesTheKey) {
  char small[5], big[64], fallback[64];
  int16_t n = -1;
  BOOL bad = TRUE;
  host::headless::Run r = RunBody([&] {
    WriteProfileString("Kavrel", "Name", "a long value");
    n = GetProfileString("Kavrel", "Name", "def", small, sizeof small);
    GetProfileString("Kavrel", "Name", "def", big, sizeof big);
    WriteProfileString("Kavrel", "Gone", "x");
    WriteProfileString("Kavrel", "Gone", NULL);
    GetProfileString("Kavrel", "Gone", "def", fallback, sizeof fallback);
    // The result is FALSE only if both writes are refused, the one with an empty section and the
    // one with a null key.
    bad = WriteProfileString("", "Key", "x") || WriteProfileString("Kavrel", NULL, "x");
  });
  // Five bytes hold four characters and the terminator, and the count returned leaves the
  // terminator out.
  EXPECT_EQ(n, 4);
  EXPECT_STREQ(small, "a lo");
  EXPECT_STREQ(big, "a long value");
  EXPECT_STREQ(fallback, "def");
  EXPECT_FALSE(bad);
  // Comparing the whole map also shows that the removed key and the refused writes left no entry
  // behind.
  std::map<std::string, std::string> expected = {{"Kavrel/Name", "a long value"}};
  EXPECT_EQ(r.settings, expected);
}

TEST(Profile, WhatOneRunWritesTheNextReads) {
  host::headless::Run first = RunBody([] { WriteProfileString("Play", "Pace", "file"); });
  char got[16] = "";
  RunBody([&] { GetProfileString("Play", "Pace", "", got, sizeof got); }, first.settings);
  EXPECT_STREQ(got, "file");
  // A run without them starts from nothing.
  RunBody([&] { GetProfileString("Play", "Pace", "none", got, sizeof got); });
  EXPECT_STREQ(got, "none");
}

}  // namespace
