// SPDX-License-Identifier: MIT
// <kavrel-player> in headless Chromium, on the page served from build/web:
// playing, pausing and stepping with the canvas read back and compared pixel
// for pixel with the decoder's pictures, a dropped file, scale and aspect
// against the canvas's size, and files that play or fail (each as the table
// in support.mjs says) without an uncaught exception or a hang.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { basename, join } from 'node:path';
import { after, before, test } from 'node:test';

import { Animation, loadDecoder } from '../kavrel-decoder.js';
import { launch } from './browser.mjs';
import { serve } from './server.mjs';
import { badCases, build, fixtures, haveShared, picture, shared, skipShared, web } from './support.mjs';

await loadDecoder(readFileSync(join(web, 'kavrel.wasm')));
const fx = fixtures();
let server, chrome, page;
const pageErrors = [];

before(async () => {
  server = await serve([['/', web], ['/fixtures/', fx.dir], ['/shared/', haveShared ? shared : fx.dir]]);
  chrome = await launch();
  page = await chrome.browser.newPage();
  page.on('pageerror', (e) => pageErrors.push(String(e)));
  await page.goto(`${server.url}/index.html`);
  await page.waitForFunction(() => document.getElementById('player').frames > 0);
  await page.evaluate(() => {
    // Opens `url` in a new player; resolves with the event that ended it.
    window.openPlayer = (url, attrs = {}) => new Promise((done) => {
      const el = document.createElement('kavrel-player');
      for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
      el.addEventListener('load', (e) => done({ event: 'load', ...e.detail }), { once: true });
      el.addEventListener('error', (e) => done({ event: 'error', ...e.detail }), { once: true });
      window.current?.remove();
      window.current = el;
      document.body.append(el);
      el.setAttribute('src', url);
    });
  });
  await page.evaluate(definePixels);
});

// Defines window.canvasPixels(el) in a page: the element's canvas, base64.
function definePixels() {
  window.canvasPixels = (el) => {
    const c = el.shadowRoot.querySelector('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode(...d.subarray(i, i + 0x8000));
    return btoa(s);
  };
}

after(async () => {
  await chrome?.close();
  await server?.close();
});

// Picture `k` (1 to N) as RGBA, from the decoder in node, stretched to
// dw x dh by the window's rule: source = floor(x * W / DW).
async function expected(path, k, dw, dh) {
  const a = await Animation.open(readFileSync(path));
  for (let i = 0; i < k; ++i) a.next();
  const idx = picture(a), pal = a.palette, w = a.width, h = a.height;
  dw ??= w;
  dh ??= h;
  const out = new Uint8Array(dw * dh * 4);
  for (let y = 0; y < dh; ++y) {
    const row = Math.floor((y * h) / dh) * w;
    for (let x = 0; x < dw; ++x) {
      const c = idx[row + Math.floor((x * w) / dw)] * 4;
      out.set([pal[c + 2], pal[c + 1], pal[c], 255], (y * dw + x) * 4);
    }
  }
  a.close();
  return Buffer.from(out).toString('base64');
}

async function shows(path, selector = '#player', on = page) {
  const { frame, pixels, w, h } = await on.evaluate((sel) => {
    const el = sel === 'current' ? window.current : document.querySelector(sel);
    const c = el.shadowRoot.querySelector('canvas');
    return { frame: el.frame, pixels: window.canvasPixels(el), w: c.width, h: c.height };
  }, selector);
  assert.ok(pixels === await expected(path, frame, w, h), `${basename(path)}: canvas differs at frame ${frame} (${w} x ${h})`);
  return frame;
}

test('the page plays the demo; paused, stepped and sought, the canvas is the decoder\'s picture', async () => {
  const demo = join(build, 'demo.flc');
  const playing = await page.evaluate(() => new Promise((done) => {
    const el = document.getElementById('player'), seen = new Set();
    el.addEventListener('frame', function count(e) {
      seen.add(e.detail.frame);
      if (seen.size >= 3) { el.removeEventListener('frame', count); el.pause(); done([...seen]); }
    });
  }));
  assert.ok(playing.length >= 3);
  let k = await shows(demo);
  const frames = await page.evaluate(() => document.getElementById('player').frames);
  for (let n = 0; n < frames + 2; ++n) {  // a whole loop: frames with and without palette changes
    await page.evaluate(() => document.getElementById('player').step(1));
    const now = await shows(demo);
    assert.equal(now, k === frames ? 1 : k + 1);
    k = now;
  }
  await page.evaluate(() => document.getElementById('player').step(-2));
  await shows(demo);
  await page.evaluate(() => document.getElementById('player').seek(document.getElementById('player').frames));
  await shows(demo);
  await page.focus('#player');
  await page.keyboard.press('Home');
  await page.waitForFunction(() => document.getElementById('player').frame === 1);
  assert.equal(await shows(demo), 1);
  await page.keyboard.press('ArrowRight');
  assert.equal(await shows(demo), 2);
  await page.keyboard.press('ArrowLeft');
  assert.equal(await shows(demo), 1);
  await page.keyboard.press('End');
  await page.waitForFunction(() => document.getElementById('player').frame === document.getElementById('player').frames);
  assert.equal(await shows(demo), frames);
  await page.keyboard.press('Space');
  assert.equal(await page.evaluate(() => document.getElementById('player').playing), true);
  await page.keyboard.press('Space');
  assert.equal(await page.evaluate(() => document.getElementById('player').playing), false);
});

test('hi-colour files: the canvas shows each picture in its own colours, the ring frame too', async () => {
  for (const path of fx.deep) {
    const want = readFileSync(`${path}.rgba`);
    const r = await page.evaluate((url) => window.openPlayer(url), `/fixtures/deep/${basename(path)}`);
    assert.equal(r.event, 'load', path);
    const size = want.length / 3;  // two pictures and the ring frame
    for (let k = 0; k < 3; ++k) {
      if (k > 0) await page.evaluate(() => window.current.step(1));
      const pixels = await page.evaluate(() => window.canvasPixels(window.current));
      assert.ok(pixels === want.subarray(k * size, (k + 1) * size).toString('base64'), `${basename(path)}: read ${k + 1}`);
    }
  }
});

test('the control bar steps, plays and pauses, and says frame K of N; F goes fullscreen and back', async () => {
  const bar = (what) => page.evaluate((what) => {
    const el = document.getElementById('player');
    if (what) el.shadowRoot.querySelector(`[data-do="${what}"]`).click();
    return { frame: el.frame, frames: el.frames, playing: el.playing, text: el.shadowRoot.querySelector('.pos').textContent };
  }, what);
  await page.evaluate(() => document.getElementById('player').pause());
  await bar('first');
  await page.waitForFunction(() => document.getElementById('player').frame === 1);
  assert.equal((await bar('forward')).frame, 2);
  await bar('back');
  await page.waitForFunction(() => document.getElementById('player').frame === 1);
  assert.equal((await bar('play')).playing, true);
  assert.equal((await bar('play')).playing, false);
  const shown = await bar();
  assert.equal(shown.text, `frame ${shown.frame} of ${shown.frames}`);
  // Playing, the text follows once a second: it moves on, but not with each frame.
  const followed = await page.evaluate(() => new Promise((done) => {
    const el = document.getElementById('player'), pos = el.shadowRoot.querySelector('.pos');
    let texts = 0, frames = 0;
    const seen = new MutationObserver(() => ++texts);
    seen.observe(pos, { childList: true, characterData: true, subtree: true });
    el.addEventListener('frame', function count() { ++frames; });
    el.play();
    setTimeout(() => { el.pause(); seen.disconnect(); done({ texts, frames }); }, 2500);
  }));
  assert.ok(followed.frames >= 10, `${followed.frames} frames played`);
  assert.ok(followed.texts >= 2 && followed.texts <= 4, `the text changed ${followed.texts} times in 2.5 s`);
  await page.focus('#player');
  await page.keyboard.press('f');
  // Fullscreen, the picture fills the screen's width or height (less the bar).
  await page.waitForFunction(() => {
    if (document.fullscreenElement !== document.getElementById('player')) return false;
    const box = document.getElementById('player').shadowRoot.querySelector('canvas').getBoundingClientRect();
    return box.width <= innerWidth && box.height <= innerHeight &&
      (box.width >= innerWidth - 1 || box.height >= innerHeight - 40);
  }, { timeout: 5000 });
  await page.keyboard.press('f');
  await page.waitForFunction(() => document.fullscreenElement === null);
});

test('a sample plays, pauses, and stepped past the ring frame reads back exactly', { skip: skipShared }, async () => {
  const path = join(shared, 'samples/2422.flc');
  const r = await page.evaluate(() => window.openPlayer('/shared/samples/2422.flc', { autoplay: '' }));
  assert.equal(r.event, 'load');
  await page.waitForFunction(() => window.current.frame >= 4);
  await page.evaluate(() => window.current.pause());
  await shows(path, 'current');
  for (let n = 0; n < 30; ++n) {
    await page.evaluate(() => window.current.step(1));
    await shows(path, 'current');
  }
});

test('speed: the file\'s own pace by default, the classic tick with speed="classic"', async () => {
  // demo.flc asks for 70 ms a frame, demo.fli for 4/70 s (57 ms); the tick is 55 ms. A file with
  // sound goes at the sound's pace: 1,470 samples at 22,050 Hz, 67 ms (its header says 40).
  for (const [url, speed, ms] of [['demo.flc', null, 70], ['demo.fli', null, 57], ['demo.flc', 'classic', 55],
    ['/fixtures/play/with-sound.flc', null, 67]]) {
    const median = await page.evaluate(async (url, speed) => {
      await window.openPlayer(url, speed ? { speed } : {});
      const el = window.current, times = [];
      await new Promise((done) => {
        el.addEventListener('frame', () => { times.push(performance.now()); if (times.length === 13) done(); });
        el.play();
      });
      el.pause();
      const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
      return gaps[6];
    }, url, speed);
    assert.ok(Math.abs(median - ms) < 5, `${url} speed=${speed}: ${median.toFixed(1)} ms a frame, not ${ms}`);
  }
});

test('speed: a frame\'s own delay word, where set, is its period in FLI and FLC', async () => {
  for (const url of ['demo.flc', 'demo.fli']) {
    const median = await page.evaluate(async (url) => {
      const file = new Uint8Array(await (await fetch(url)).arrayBuffer());
      const view = new DataView(file.buffer);
      // Every frame asks for 90 ms, not the header's 70 ms (FLC) or 4/70 s (FLI).
      for (let at = view.getUint16(4, true) === 0xaf12 ? view.getUint32(80, true) : 128; at + 16 <= file.length;
           at += Math.max(view.getUint32(at, true), 16))
        view.setUint16(at + 8, 90, true);
      await window.openPlayer('demo.flc');
      const el = window.current, times = [];
      await el.open(file, url);
      await new Promise((done) => {
        el.addEventListener('frame', () => { times.push(performance.now()); if (times.length === 13) done(); });
        el.play();
      });
      el.pause();
      const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
      return gaps[6];
    }, url);
    assert.ok(Math.abs(median - 90) < 5, `${url}: ${median.toFixed(1)} ms a frame, not 90`);
  }
});

test('a file dropped on the page plays, and the picker no longer names the one picked before', async () => {
  const demo = join(build, 'demo.fli');
  await page.evaluate(() => {
    window.picked = false;
    document.getElementById('player').addEventListener('load', () => { window.picked = true; }, { once: true });
  });
  await (await page.$('#pick')).uploadFile(join(build, 'demo.flc'));
  await page.waitForFunction(() => window.picked);
  assert.equal(await page.evaluate(() => document.getElementById('pick').files.length), 1);
  const frames = await page.evaluate(async () => {
    const bytes = await (await fetch('demo.fli')).arrayBuffer();
    const data = new DataTransfer();
    data.items.add(new File([bytes], 'dropped.fli'));
    const el = document.getElementById('player');
    const loaded = new Promise((done) => el.addEventListener('load', (e) => done(e.detail.frames), { once: true }));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    const n = await loaded;
    el.pause();
    await el.seek(1);
    return n;
  });
  assert.equal(frames, (await Animation.open(readFileSync(demo))).frames);
  assert.equal(await shows(demo), 1);
  assert.equal(await page.evaluate(() => document.getElementById('pick').value), '');
});

test('scale and aspect set the canvas size', async () => {
  const cases = [
    // file, attributes, shown width x height in CSS pixels
    ['demo.fli', { scale: '1' }, [320, 200]],
    ['demo.fli', { scale: '2' }, [640, 400]],
    ['demo.fli', { scale: '3', aspect: 'correct' }, [960, 720]],
    ['demo.fli', { scale: '2', aspect: 'correct' }, [640, 480]],
    ['demo.flc', { scale: '2', aspect: 'correct' }, [642, 402]],  // not 320 x 200, no aspect fields: square
    ['/fixtures/play/wide-pixels.flc', { scale: '2', aspect: 'correct' }, [58, 18]],  // 24 x 9, 5:6: 29 x 9
    ['demo.fli', { scale: 'fit', aspect: 'correct', style: 'width: 500px' }, [500, 375]],
    ['demo.fli', { scale: 'fit', style: 'width: 480px' }, [480, 300]],
    ...(haveShared ? [['/shared/samples/2422.flc', { aspect: 'correct' }, [320, 240]]] : []),  // its 6:5
  ];
  for (const [url, attrs, size] of cases) {
    const got = await page.evaluate(async (url, attrs) => {
      const r = await window.openPlayer(url, attrs);
      const box = window.current.shadowRoot.querySelector('canvas').getBoundingClientRect();
      return [r.event, Math.round(box.width), Math.round(box.height)];
    }, url, attrs);
    assert.deepEqual(got, ['load', ...size], `${url} ${JSON.stringify(attrs)}`);
  }
});

// How many pixels of the element #shown's canvas differ on screen from the
// canvas itself, at the canvas's place give or take a device pixel.
async function screenDiffers(p) {
  return p.evaluate(async (shot) => {
    const img = new Image();
    img.src = `data:image/png;base64,${shot}`;
    await img.decode();
    const o = new OffscreenCanvas(img.width, img.height), g = o.getContext('2d');
    g.drawImage(img, 0, 0);
    const c = document.getElementById('shown').shadowRoot.querySelector('canvas');
    const mine = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    // The browser snaps a fractional layout place (a centred canvas) to a
    // neighbouring device pixel: the fewest differences over those places.
    const r = c.getBoundingClientRect();
    const x0 = Math.round(r.x * devicePixelRatio), y0 = Math.round(r.y * devicePixelRatio);
    let fewest = Infinity;
    for (const [dx, dy] of [[0, 0], [-1, 0], [1, 0], [0, -1], [0, 1], [-1, -1], [1, 1], [-1, 1], [1, -1]]) {
      const screen = g.getImageData(x0 + dx, y0 + dy, c.width, c.height).data;
      let wrong = 0;
      for (let i = 0; i < mine.length; i += 4)
        if (mine[i] !== screen[i] || mine[i + 1] !== screen[i + 1] || mine[i + 2] !== screen[i + 2]) ++wrong;
      fewest = Math.min(fewest, wrong);
    }
    return fewest;
  }, await p.screenshot({ encoding: 'base64' }));
}

test('the canvas holds device pixels at every scale and ratio, stretched by the window\'s rule, and shows unscaled', async () => {
  // Sizes and places that are whole device pixels in the layout's units
  // (1/64 px); elsewhere the browser's own rounding decides.
  const cases = [
    // device pixel ratio, file, attributes
    [1, 'demo.fli', { scale: '2', aspect: 'correct' }],
    [1.5, 'demo.fli', { scale: '2', aspect: 'correct' }],
    [1.5, 'demo.fli', { scale: '1' }],
    [2, 'demo.flc', { scale: '3', aspect: 'correct' }],
    [2, 'demo.flc', { scale: '1' }],
    [1.25, 'demo.fli', { scale: 'fit', style: 'width: 512px' }],
  ];
  const p = await chrome.browser.newPage();
  try {
    for (const [ratio, url, attrs] of cases) {
      const what = `${url} ${JSON.stringify(attrs)} at ${ratio}`, path = join(build, url);
      await p.setViewport({ width: 1100, height: 900, deviceScaleFactor: ratio });
      await p.goto(`${server.url}/index.html`);
      await p.evaluate(async (url, attrs) => {
        // On whole device pixels at each ratio: the canvas is drawn there one to one.
        document.body.innerHTML = '<div style="padding: 8px 0 0 8px"></div>';
        const el = document.createElement('kavrel-player');
        for (const [k, v] of Object.entries(attrs)) el.setAttribute(k, v);
        el.id = 'shown';
        const loaded = new Promise((done) => el.addEventListener('load', done, { once: true }));
        document.body.firstChild.append(el);
        el.setAttribute('src', url);
        await loaded;
        await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      }, url, attrs);
      await p.evaluate(definePixels);
      const box = await p.evaluate(() => {
        const c = document.getElementById('shown').shadowRoot.querySelector('canvas'), r = c.getBoundingClientRect();
        return { x: r.x * devicePixelRatio, y: r.y * devicePixelRatio, w: r.width * devicePixelRatio,
                 h: r.height * devicePixelRatio, cw: c.width, ch: c.height };
      });
      assert.ok(Math.abs(box.cw - box.w) <= 1 && Math.abs(box.ch - box.h) <= 1,
                `${what}: canvas ${box.cw} x ${box.ch} for ${box.w} x ${box.h} device pixels`);
      await shows(path, '#shown', p);
      // The screen shows the canvas's pixels one to one, on whole device
      // pixels; and, a frame later, that frame: the canvas reaches the
      // screen without the page's rendering, and must not lag behind it.
      assert.equal(await screenDiffers(p), 0, `${what}: screen pixels differ from the canvas`);
      await p.evaluate(() => document.getElementById('shown').step(1));
      await p.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      await shows(path, '#shown', p);
      assert.equal(await screenDiffers(p), 0, `${what}: after a step, screen pixels differ from the canvas`);
    }
  } finally {
    await p.close();
  }
});

test('the bar keeps its width and its places from frame 1 to the last', async () => {
  const at = (frame) => page.evaluate(async (frame) => {
    const el = window.current;
    await el.seek(frame);
    const r = (sel) => {
      const b = el.shadowRoot.querySelector(sel).getBoundingClientRect();
      return [b.x, b.width].map((v) => Math.round(v * 10) / 10);
    };
    return { frame: el.frame, host: r('.bar'), pos: r('.pos'), fullscreen: r('[data-do="fullscreen"]') };
  }, frame);
  await page.evaluate(() => window.openPlayer('demo.flc', { scale: '1' }));
  const first = await at(1), last = await at(96);
  assert.equal(last.frame, 96);
  assert.deepEqual({ ...last, frame: 1 }, first);
});

test('the site folder holds the site alone', () => {
  const site = ['demo.flc', 'demo.fli', 'index.html', 'kavrel-decoder.js', 'kavrel-player.js', 'kavrel-sound.js', 'kavrel.wasm'];
  assert.deepEqual(readdirSync(web).sort(), site);
});

// Opens `url`; when it plays, steps through a loop and back. Resolves with
// 'load' or 'error', or 'hang' after 20 s.
async function tryFile(url) {
  return page.evaluate(async (url) => {
    const hang = new Promise((done) => setTimeout(() => done({ event: 'hang' }), 20000));
    const run = (async () => {
      const r = await window.openPlayer(url);
      if (r.event !== 'load') return { ...r, shown: window.current.shadowRoot.querySelector('.msg').textContent };
      for (let n = 0; n <= Math.min(window.current.frames, 300); ++n) await window.current.step(1);
      await window.current.step(-1);
      return r;
    })();
    return Promise.race([run, hang]);
  }, url);
}

test('files the decoder refuses show the reason and fire error', async () => {
  for (const file of fx.refuse) {
    const r = await tryFile(`/fixtures/refuse/${basename(file)}`);
    assert.equal(r.event, 'error', file);
    assert.match(r.reason, new RegExp(readFileSync(`${file}.reason`, 'utf8')));
    assert.equal(r.shown, r.reason);
  }
  assert.equal((await tryFile('/no-such-file.flc')).event, 'error');
  for (const file of fx.play) assert.equal((await tryFile(`/fixtures/play/${basename(file)}`)).event, 'load', file);
  assert.deepEqual(pageErrors, []);
});

test('bad files play, or fail with their reason, without an uncaught exception or a hang', { skip: skipShared }, async () => {
  for (const { path, event, reason } of badCases()) {
    const r = await tryFile(`/shared/samples/bad/${basename(path)}`);
    assert.equal(r.event, event, basename(path));
    if (event === 'error') {
      assert.ok(r.reason.includes(reason), `${basename(path)}: ${r.reason}`);
      assert.equal(r.shown, r.reason);
    }
  }
  assert.deepEqual(pageErrors, []);
});
