// SPDX-License-Identifier: MIT
// The pace of the playback timer: the classic tick or the speed in the
// file's header, times PlayControl.nSpeed's factor.
#include "app/kavrel.h"

#define LONGEST_PERIOD 65535  // ms: a timer's period is 16-bit
#define TICK_MS 55            // the system tick the classic pace runs on

// The period the file asks for in ms, or 0 for the classic pace: a sound
// chunk's length in a file with sound, the delay word of the frame on show
// when it is set (ms in FLI and FLC), else the
// header's speed. An FLI header gives that in 1/70 s, an FLC header in ms; in
// 64 bits, so that no speed of the 32-bit field overflows on the way to ms.
static int64_t FilePeriod() {
  if (PlayControl.wPace != IDM_FILEPACE || fh == NULL) return 0;
  if (UINT sound = SoundPeriod()) return sound;
  if (uint16_t delay = Fli_frame_delay(&fh->frame_header)) return delay;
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

// The timer's period for the frame on show: 0 for the 1 ms timer of the
// system tick, else the file's own period or the tick, scaled, to the ms.
static UINT Wanted() {
  if (SoundPlaying()) return SOUND_TICK;
  int64_t period = FilePeriod();
  if (period == 0 && PlayControl.nSpeed == 0) return 0;
  return Scaled(period ? period : TICK_MS);
}

// The period the running timer was last given (0: the system tick's).
static UINT Running = 0;

// The playback timer: 1 ms on the system tick, or the file's own period
// timed to the millisecond; at another speed than 1x the period of either
// is scaled and timed to the millisecond. While the sound plays, the timer
// looks every SOUND_TICK ms whether the next picture is due.
void StartPlayTimer(HWND hWnd) {
  SoundFollow();
  Running = Wanted();
  if (Running == 0) SetTimer(hWnd, PLAY_TIMER, PLAY_PERIOD, NULL);
  else SetTimerExact(hWnd, PLAY_TIMER, Running, NULL);
}

// After a frame while playing at the file's pace: the timer again when the
// frame now on show asks for another period than the one running.
void FramePlayTimer(HWND hWnd) {
  if (PlayControl.wPace != IDM_FILEPACE || PlayControl.bPaused || PlayTimerStopped()) return;
  if (!bDIBLoaded || fh == NULL) return;
  if (Wanted() != Running) StartPlayTimer(hWnd);
}
