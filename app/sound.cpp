// SPDX-License-Identifier: MIT
// Sound: a file that carries sound plays it at the file's own speed at 1x
// unless the user muted it, and the pictures follow it. A second handle on
// the file reads the frames ahead of the pictures for their sound, so that
// the device always holds some; each picture shows once the sound before it
// has been heard. A pause, a step, a seek or another pace stops the sound,
// and play starts it again at the frame shown.
#include <cstring>
#include <deque>

#include "app/kavrel.h"
#include "flic/decode/sound.h"

#define SOUND_AHEAD_MS 250  // sound queued ahead of what has been heard

typedef struct tagSOUNDSTATE {
  int16_t bMuted;
  int16_t bOpen;      // the stream is open at the file's rate
  int16_t bNoDevice;  // the stream could not be opened: the pictures play alone
  int16_t bPlaying;   // the sound plays and the pictures follow it
  Fli_fptr reader;    // the second handle, which steps over the pictures
  int32_t readerFrame;  // frames the reader read, counted as `frame`
  int32_t markPos;      // where the player's last frame read started, and
  int32_t markFrame;    // `frame` then
  DWORD queued;         // samples queued since the sound last started
  std::deque<DWORD> starts;  // the first sample of each picture read ahead, the one on show first
} SOUNDSTATE;

static SOUNDSTATE Sound = {0, 0, 0, 0, NULL, 0, 0, 0, 0, {}};
static const char szPlay[] = "Play";

// The file's sound, when it carries sound at a rate with samples a chunk.
static BOOL FileSound(Fli_sound *first) {
  return fh != NULL && Fli_has_sound(fh, first) && first->rate > 0 && first->count > 0;
}

void SoundLoadSettings() {
  char on[8];
  GetProfileString(szPlay, "Sound", "on", on, sizeof on);
  Sound.bMuted = on[0] == 'o' && on[1] == 'f';
}

UINT SoundPeriod() {
  Fli_sound first;
  if (!FileSound(&first)) return 0;
  Fli_ms exact = Fli_sound_period(first);
  int64_t ms = (exact.num + exact.den / 2) / exact.den;
  return ms < 1 ? 1 : ms > 65535 ? 65535 : (UINT)ms;
}

BOOL SoundPlaying() { return Sound.bPlaying; }

void SoundMark() {
  Sound.markPos = _dos_tell(fh->fh);
  Sound.markFrame = frame;
}

// The stream at the file's rate and the reader's handle, made on first need.
static BOOL SoundReady(const Fli_sound *first) {
  if (!Sound.bOpen && !Sound.bNoDevice) {
    Sound.bOpen = OpenSound(first->rate);
    Sound.bNoDevice = !Sound.bOpen;
  }
  if (!Sound.bOpen) return FALSE;
  if (Sound.reader == NULL) {
    Sound.reader = Fli_open(PlayControl.achPlaying);
    if (Sound.reader == NULL) return FALSE;
  }
  return TRUE;
}

static void QueueSilence(DWORD count) {
  BYTE quiet[1024];
  std::memset(quiet, 0x80, sizeof quiet);
  for (DWORD left = count; left > 0;) {
    DWORD n = left < sizeof quiet ? left : (DWORD)sizeof quiet;
    QueueSound(quiet, n);
    left -= n;
  }
}

// Queues the sound of the reader's next frame, as the player reads frames:
// from the second frame again after the ring frame. A frame without sound
// gets a chunk's worth of silence, so that its picture keeps its time.
static BOOL ReadAhead(const Fli_sound *first) {
  if (Sound.readerFrame > (int32_t)fh->file_header.frame_count) {
    Fli_GotoSecondFrame(Sound.reader);
    Sound.readerFrame = 1;
  }
  if (Fli_skip_next_frame(Sound.reader) < 0) return FALSE;  // its sound alone: no picture decoded
  Sound.readerFrame++;
  Sound.starts.push_back(Sound.queued);
  Fli_sound s;
  if (Fli_frame_sound(Sound.reader, &s) && s.count > 0) {
    QueueSound(s.samples, s.count);
    Sound.queued += s.count;
  } else {
    QueueSilence(first->count);
    Sound.queued += first->count;
  }
  return TRUE;
}

// Keeps SOUND_AHEAD_MS of sound queued past what has been heard.
static void Feed() {
  Fli_sound first;
  if (!FileSound(&first)) return;
  DWORD ahead = (DWORD)((uint64_t)first.rate * SOUND_AHEAD_MS / 1000);
  while (Sound.queued - SoundPlayed() < ahead && ReadAhead(&first)) {
  }
}

void SoundStop() {
  if (!Sound.bPlaying) return;
  FlushSound();
  Sound.bPlaying = 0;
  Sound.starts.clear();
  Sound.queued = 0;
}

void SoundFollow() {
  Fli_sound first;
  SoundStop();
  if (Sound.bMuted || PlayControl.bPaused || PlayControl.wPace != IDM_FILEPACE ||
      PlayControl.nSpeed != 0 || !bDIBLoaded || !FileSound(&first) || !SoundReady(&first))
    return;
  _dos_lseek(Sound.reader->fh, Sound.markPos, 0);
  Sound.readerFrame = Sound.markFrame;
  Sound.bPlaying = 1;
  Feed();
}

BOOL SoundDue() {
  Feed();
  DWORD heard = SoundPlayed();
  DWORD next = Sound.starts.size() >= 2 ? Sound.starts[1] : Sound.queued;
  if (heard < next) return FALSE;
  if (!Sound.starts.empty()) Sound.starts.pop_front();
  return TRUE;
}

void SoundClose() {
  SoundStop();
  if (Sound.bOpen) CloseSound();
  Sound.bOpen = Sound.bNoDevice = 0;
  if (Sound.reader != NULL) Fli_close(Sound.reader);
  Sound.reader = NULL;
}

// Play > Sound: muted or not, remembered; playback goes on at the frame shown.
void SoundCommand(HWND hWnd, WORD) {
  Sound.bMuted = !Sound.bMuted;
  WriteProfileString(szPlay, "Sound", Sound.bMuted ? "off" : "on");
  if (bDIBLoaded && !PlayControl.bPaused && !PlayTimerStopped()) StartPlayTimer(hWnd);
  PlayMenu(hWnd);
}

void SoundMenu(HMENU hMenu) {
  CheckMenuItem(hMenu, IDM_SOUND, (UINT)(MF_BYCOMMAND | (Sound.bMuted ? MF_UNCHECKED : MF_CHECKED)));
}
