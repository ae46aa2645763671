// SPDX-License-Identifier: MIT
// The timer tick from KAVREL_TICK_MS: 0 plays as fast as messages can be
// processed; a value that is not a number of milliseconds is reported once
// and the classic 55 ms tick is used.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>

#include "fake_backend.h"
#include "host/backends/headless/headless.h"

namespace {

class Tick : public testing::Test {
 protected:
  void TearDown() override {
    unsetenv("KAVREL_TICK_MS");
    host::ResetLayer(nullptr, nullptr);
  }
};

// On the real clock: 2000 ticks of a 1 ms timer would take 2 s if each
// waited its millisecond.
TEST_F(Tick, ZeroDeliversTimerMessagesWithoutWaiting) {
  setenv("KAVREL_TICK_MS", "0", 1);
  host::ResetLayer(nullptr, nullptr);
  ASSERT_EQ(host::TimerTickMs(), 0u);
  HWND h = MakeWindow();
  SetTimer(h, 1, 1, nullptr);
  auto start = std::chrono::steady_clock::now();
  MSG m;
  int ticks = 0;
  while (ticks < 2000 && GetMessage(&m, 0, 0, 0)) ticks += m.message == WM_TIMER;
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(ticks, 2000);
  EXPECT_LT(took, std::chrono::milliseconds(500));

  // On a clock that only moves when the layer waits: it never waits.
  FakeBackend *f = InstallFake();
  host::SetTimerTickMs(0);
  h = MakeWindow();
  SetTimer(h, 1, 1, nullptr);
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
    EXPECT_EQ(m.message, UINT(WM_TIMER));
  }
  EXPECT_EQ(f->now, 0u);
}

TEST_F(Tick, EnvironmentGivesTheTickOrReportsTheValueAndUsesTheClassicOne) {
  const struct {
    const char *value;  // nullptr: unset
    unsigned tick;
    bool reported;
  } cases[] = {
      {nullptr, 55, false}, {"", 55, false},      {"0", 0, false},      {"1", 1, false},
      {"250", 250, false},  {"60000", 60000, false}, {"60001", 55, true}, {"fast", 55, true},
      {"12ms", 55, true},   {"-5", 55, true},      {" 5", 55, true},     {"1.5", 55, true},
      {"99999999999999999999999", 55, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) setenv("KAVREL_TICK_MS", c.value, 1);
    else unsetenv("KAVREL_TICK_MS");
    testing::internal::CaptureStderr();
    host::ResetLayer(nullptr, nullptr);
    host::ResetLayer(nullptr, nullptr);  // the same value again: told once
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(host::TimerTickMs(), c.tick);
    if (c.reported) {
      EXPECT_EQ(err.rfind("kavrel: ", 0), 0u) << err;
      EXPECT_NE(err.find(std::string("\"") + c.value + "\""), std::string::npos) << err;
      EXPECT_NE(err.find("55"), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_EQ(err.back(), '\n');
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

int16_t ReturnAtOnce(HINSTANCE, HINSTANCE, LPSTR, int16_t) { return 3; }

// A whole run of a program says it once, although the layer is set up at
// its start and reset at its end.
TEST_F(Tick, AProgramRunReportsAnUnparsableValueOnce) {
  setenv("KAVREL_TICK_MS", "soon", 1);
  testing::internal::CaptureStderr();
  host::headless::Run r = host::headless::RunWinMain({"program"}, nullptr, ReturnAtOnce, {});
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
