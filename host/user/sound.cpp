// SPDX-License-Identifier: MIT
// Beyond the classic API: the sound stream, carried out by the backend. The
// layer keeps whether one is open, so that calls without a stream (no sound
// device, or none opened) do nothing.
#include "state.h"

using namespace host::detail;

BOOL OpenSound(UINT rate) {
  Layer &l = TheLayer();
  if (l.soundOpen) l.backend->CloseSound();
  l.soundOpen = rate > 0 && l.backend->OpenSound(rate);
  return l.soundOpen;
}

void QueueSound(const BYTE *samples, DWORD count) {
  if (TheLayer().soundOpen && count > 0) TheBackend().QueueSound(samples, count);
}

void FlushSound() {
  if (TheLayer().soundOpen) TheBackend().FlushSound();
}

DWORD SoundPlayed() { return TheLayer().soundOpen ? (DWORD)TheBackend().SoundPlayed() : 0; }

void CloseSound() {
  Layer &l = TheLayer();
  if (l.soundOpen) l.backend->CloseSound();
  l.soundOpen = false;
}
