// SPDX-License-Identifier: MIT
// The element's sound through Web Audio: each frame's chunk is scheduled on
// the audio clock right where the one before ends, so that the chunks join
// without a gap, and the pictures are timed by that clock. Browsers let a
// page make sound only once the user has interacted with it: until then no
// context is made and the element plays silent.

// A chunk is scheduled this far ahead of the moment it is heard: its
// picture is read then, and the timer may come this late without a gap.
export const LEAD_S = 0.04;

let unlocked = false;
const waiting = new Set();
function unlock(e) {
  if (!e.isTrusted || unlocked) return;
  unlocked = true;
  for (const type of ['pointerdown', 'keydown']) document.removeEventListener(type, unlock, true);
  for (const f of waiting) f();
  waiting.clear();
}
for (const type of ['pointerdown', 'keydown']) document.addEventListener(type, unlock, true);

export class SoundOut {
  // onReady runs once sound may play (within the user's first gesture).
  constructor(onReady) {
    this.context = null;
    this.sources = new Set();
    this.end = 0;  // the audio time the scheduled sound ends at
    this.onReady = () => { this.context ??= new AudioContext(); onReady(); };
  }

  // Waits for the user's first gesture while the element is in the page.
  attach() {
    if (!unlocked) waiting.add(this.onReady);
  }

  get ready() {
    if (unlocked && !this.context) this.context = new AudioContext();
    return unlocked;
  }

  // Schedules samples (unsigned 8-bit) at rate after the sound scheduled,
  // or LEAD_S from now when none plays on; a frame without sound keeps
  // periodMs of silence. Returns the ms until the next chunk is due.
  queue(samples, rate, periodMs) {
    const ctx = this.context;
    const at = Math.max(this.end, ctx.currentTime + (this.end ? 0.005 : LEAD_S));
    this.end = at + (samples.length ? samples.length / rate : periodMs / 1000);
    if (samples.length) {
      const buffer = ctx.createBuffer(1, samples.length, rate);
      const out = buffer.getChannelData(0);
      for (let i = 0; i < samples.length; ++i) out[i] = (samples[i] - 128) / 128;
      const source = ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(ctx.destination);
      source.onended = () => this.sources.delete(source);
      this.sources.add(source);
      source.start(at);
    }
    if (ctx.state === 'suspended') ctx.resume().catch(() => {});
    return Math.max(0, (this.end - LEAD_S - ctx.currentTime) * 1000);
  }

  // Silence at once: what is scheduled is dropped.
  stop() {
    for (const s of this.sources) s.stop();
    this.sources.clear();
    this.end = 0;
  }

  close() {
    this.stop();
    waiting.delete(this.onReady);
  }
}
