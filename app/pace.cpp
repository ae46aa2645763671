// The pace of the playback timer: the classic tick or the speed in the
// file's header, times PlayControl.nSpeed's factor.
#include "app/kavrel.h"

#define LONGEST_PERIOD 65535  // ms: a timer's period is 16-bit
#define TICK_MS 55            // the system tick the classic pace runs on

// The period the file's header asks for in ms, or 0 for the classic pace. An
// FLI header gives it in 1/70 s, an FLC header in ms; in 64 bits, so that no
// speed of the 32-bit field overflows on the way to ms.
static int64_t FilePeriod() {
  if (PlayControl.wPace != IDM_FILEPACE || fh == NULL) return 0;
  int64_t ms = Fli_speed_ms(fh->file_header.type, fh->file_header.speed);
  return ms > 0 ? ms : 0;
}

// ms times 2 to the -PlayControl.nSpeed, rounded, within a timer's periods.
static UINT Scaled(int64_t ms) {
  if (PlayControl.nSpeed > 0) ms = (ms + (1 << (PlayControl.nSpeed - 1))) >> PlayControl.nSpeed;
  else ms <<= -PlayControl.nSpeed;
  if (ms < 1) return 1;
  return ms > LONGEST_PERIOD ? LONGEST_PERIOD : (UINT)ms;
}

// The playback timer: 1 ms on the system tick, or the file's own period
// timed to the millisecond; at another speed than 1x the period of either
// is scaled and timed to the millisecond.
void StartPlayTimer(HWND hWnd) {
  int64_t period = FilePeriod();
  if (period == 0 && PlayControl.nSpeed == 0) SetTimer(hWnd, PLAY_TIMER, PLAY_PERIOD, NULL);
  else SetTimerExact(hWnd, PLAY_TIMER, Scaled(period ? period : TICK_MS), NULL);
}
