// SPDX-License-Identifier: MIT
// The element's sound in headless Chromium, through a tap on the sources it
// starts: silent until the user's first gesture on the page, then each
// frame's chunk as the decoder gives it, scheduled back to back from the
// frame on show; pause and the mute button stop it, a step is silent, and
// play goes on with the sound of the frame shown.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { Animation, loadDecoder } from '../kavrel-decoder.js';
import { launch } from './browser.mjs';
import { serve } from './server.mjs';
import { fixtures, web } from './support.mjs';

await loadDecoder(readFileSync(join(web, 'kavrel.wasm')));
const fx = fixtures();
const file = join(fx.dir, 'play', 'sound.fli');
let server, chrome, page;

// The chunk before each frame f (1 to N + 1) as the decoder in node reads it.
async function chunks() {
  const a = await Animation.open(readFileSync(file));
  const out = [null];
  for (let f = 1; f <= a.pictures + 1; ++f) {
    a.next();
    out.push(Array.from(a.sound));
  }
  a.close();
  return out;
}

before(async () => {
  server = await serve([['/', web], ['/fixtures/', fx.dir]]);
  chrome = await launch();
  page = await chrome.browser.newPage();
  await page.goto(`${server.url}/index.html`);
  await page.evaluate(() => {
    // Every source started: the frame on show then, the audio clock, when it
    // is to play, its samples back in 8 bits, and whether it was stopped.
    window.tap = [];
    const start = AudioBufferSourceNode.prototype.start, stop = AudioBufferSourceNode.prototype.stop;
    AudioBufferSourceNode.prototype.start = function (when = 0, ...rest) {
      const d = this.buffer.getChannelData(0);
      this.entry = { frame: window.current.anim.frame, now: this.context.currentTime, when, rate: this.buffer.sampleRate,
        samples: Array.from(d, (v) => Math.round(v * 128 + 128)), stopped: false };
      window.tap.push(this.entry);
      return start.call(this, when, ...rest);
    };
    AudioBufferSourceNode.prototype.stop = function (...args) {
      this.entry.stopped = true;
      return stop.apply(this, args);
    };
  });
});

after(async () => {
  await chrome?.close();
  await server?.close();
});

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const tapped = () => page.evaluate(() => window.tap.length);
const frame = () => page.evaluate(() => window.current.anim.frame);  // frames read: 1 to N + 1

// The entries from `from` on: each the chunk of its frame, right after the one before.
async function expectInStep(from, want) {
  const tap = await page.evaluate(() => window.tap);
  const run = tap.slice(from);
  assert.ok(run.length >= 3, `only ${run.length} chunks played`);
  run.forEach((e, i) => {
    assert.equal(e.rate, 22050);
    assert.deepEqual(e.samples, want[e.frame], `chunk ${i} is not frame ${e.frame}'s sound`);
    assert.ok(e.when - e.now < 0.1, `frame ${e.frame}'s sound starts ${e.when - e.now} s after its picture`);
    if (i > 0) {
      const before = run[i - 1].frame;  // frames 1 to 7 (the ring frame), then from 2
      assert.equal(e.frame, before < 7 ? before + 1 : 2);
      assert.ok(Math.abs(e.when - (run[i - 1].when + 0.1)) < 1e-6, `a gap before chunk ${i}`);
    }
  });
  return run;
}

test('sound: silent before the first gesture, then each frame\'s chunk in step', async () => {
  const want = await chunks();
  await page.evaluate(() => new Promise((done) => {
    const el = document.createElement('kavrel-player');
    el.setAttribute('autoplay', '');
    el.setAttribute('loop', '');
    el.addEventListener('load', done, { once: true });
    window.current?.remove();
    window.current = el;
    document.body.append(el);
    el.setAttribute('src', '/fixtures/play/sound.fli');
  }));
  const f0 = await frame();
  await sleep(450);
  assert.equal(await tapped(), 0, 'sound before the user did anything');
  assert.ok(await frame() !== f0, 'the pictures do not play while silent');
  await page.mouse.click(5, 5);  // anywhere on the page
  await sleep(900);
  const run = await expectInStep(0, want);
  assert.ok(run.length >= 8 && run.length <= 11, `${run.length} chunks in 0.9 s`);
  const speaker = await page.evaluate(() => window.current.shadowRoot.querySelector('[part="sound"]').hidden);
  assert.equal(speaker, false, 'no sound button for a file with sound');
});

test('sound: pause stops it, a step and Home are silent, play goes on from the frame shown; the mute button', async () => {
  const want = await chunks();
  await page.evaluate(() => window.current.focus());
  await page.keyboard.press(' ');  // pause
  let n = await tapped();
  assert.ok(await page.evaluate(() => window.tap.every((e) => e.stopped || e.when + 0.1 <= window.current.sound.context.currentTime)),
    'a chunk plays on after the pause');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Home');
  await sleep(300);
  assert.equal(await tapped(), n, 'a step or Home while paused made sound');
  assert.equal(await frame(), 1);
  await page.keyboard.press(' ');
  await sleep(500);
  const resumed = await expectInStep(n, want);
  assert.equal(resumed[0].frame, 1, 'play did not go on with the sound of the frame shown');

  const button = await page.evaluateHandle(() => window.current.shadowRoot.querySelector('[part="sound"]'));
  await button.click();  // mute
  n = await tapped();
  const f0 = await frame();
  await sleep(500);
  assert.equal(await tapped(), n, 'sound while muted');
  assert.ok(await frame() !== f0, 'the pictures stop while muted');
  await button.click();  // unmute
  const shown = await frame();
  await sleep(500);
  const again = await expectInStep(n, want);
  assert.equal(again[0].frame, shown);
});
