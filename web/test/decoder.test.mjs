// SPDX-License-Identifier: MIT
// The WebAssembly decoder against the native one: the same per-frame sums as
// `flictool sums`, the refusals with their reasons, and bad files played through.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { gzipSync } from 'node:zlib';

import { Animation, RefusedError, loadDecoder } from '../kavrel-decoder.js';
import { badCases, demos, fixtures, flictool, root, samples, skipShared, sums, web } from './support.mjs';

const compiled = await loadDecoder(readFileSync(join(web, 'kavrel.wasm')));
const fx = fixtures();

async function sameSums(path) {
  const a = await Animation.open(readFileSync(path));
  try {
    assert.equal(sums(a), flictool('sums', path), path);
  } finally {
    a.close();
  }
}

test('demo animations and fixtures: sums equal flictool sums', async () => {
  for (const path of [...demos, ...fx.play]) await sameSums(path);
});

test('samples: sums equal flictool sums', { skip: skipShared }, async () => {
  for (const path of samples()) await sameSums(path);
});

test('hi-colour files: each read\'s rows as RGBA are the pictures their pixels show', async () => {
  assert.equal(fx.deep.length, 4);
  for (const path of fx.deep) {
    const want = readFileSync(`${path}.rgba`), a = await Animation.open(readFileSync(path));
    try {
      assert.equal(a.depth, Number(path.match(/-depth(\d+)\.flc$/)[1]), path);
      const size = 4 * a.width * a.height, reads = want.length / size;
      for (let k = 0; k < reads; ++k) {
        a.next();
        const got = Buffer.concat(Array.from({ length: a.height }, (_, y) => Buffer.from(a.rgbaRow(y))));
        assert.ok(got.equals(want.subarray(k * size, (k + 1) * size)), `${path}: read ${k + 1}`);
      }
    } finally {
      a.close();
    }
  }
});

test('a file with sound: the pictures of the same file without it, at the sound\'s pace', async () => {
  const path = (name) => fx.play.find((f) => f.endsWith(name));
  const [a, b] = await Promise.all(['with-sound.flc', 'without-sound.flc'].map(async (f) =>
    Animation.open(readFileSync(path(f)))));
  try {
    assert.equal(sums(a), sums(b));
    assert.equal(a.speedMs, 67);  // 1,470 samples at 22,050 Hz, not the header's 40 ms
    assert.equal(b.speedMs, 40);
  } finally {
    a.close();
    b.close();
  }
});

test('a second loop and a return to the first frame give the first pass again', async () => {
  const a = await Animation.open(readFileSync(demos[1]));
  const pass = () => Array.from({ length: a.pictures }, () => (a.next(), snapshot(a)));
  const first = pass();
  a.next();  // the ring frame
  assert.equal(a.picture, 1);
  assert.deepEqual([first[0], ...pass().slice(0, -1)], first);  // frames 2..N after the ring
  a.first();
  assert.deepEqual(pass(), first);
  a.close();
});

// The surface's indices and colour table as they stand.
function snapshot(a) {
  return Buffer.from(a.pixels).toString('base64') + Buffer.from(a.palette).toString('base64');
}

test('delayMs is the delay word of the frame read last, 0 where it is not set', async () => {
  const file = new Uint8Array(readFileSync(demos[0]));
  const view = new DataView(file.buffer);
  const at = [view.getUint16(4, true) === 0xaf12 ? view.getUint32(80, true) : 128];
  for (let k = 1; k < 4; ++k) at.push(at[k - 1] + view.getUint32(at[k - 1], true));
  view.setUint16(at[1] + 8, 300, true);
  view.setUint16(at[3] + 8, 65535, true);
  const a = await Animation.open(file);
  try {
    const got = [];
    for (let k = 0; k < 4; ++k) got.push((a.next(), a.delayMs));
    assert.deepEqual(got, [0, 300, 0, 65535]);
  } finally {
    a.close();
  }
});

test('refused files say why', async () => {
  for (const path of fx.refuse) {
    const word = readFileSync(`${path}.reason`, 'utf8');
    await assert.rejects(Animation.open(readFileSync(path)),
      (e) => e instanceof RefusedError && e.message.includes(word), path);
  }
});

test('bad files: the same sums as flictool and three loops played through, or refused with their reason', { skip: skipShared }, async () => {
  for (const { path, event, reason } of badCases()) {
    if (event === 'error') {
      await assert.rejects(Animation.open(readFileSync(path)),
        (e) => e instanceof RefusedError && e.message.includes(reason), path);
      continue;
    }
    const a = await Animation.open(readFileSync(path));
    assert.equal(sums(a), flictool('sums', path), path);
    for (let n = 0; n < 2 * (a.frames + 1); ++n) a.next();
    a.close();
  }
});

test('every function web/src marks KV_EXPORT is exported under its own name', () => {
  const src = join(root, 'web/src');
  const marked = readdirSync(src).filter((f) => f.endsWith('.cpp'))
    .flatMap((f) => [...readFileSync(join(src, f), 'utf8').matchAll(/^KV_EXPORT\((\w+)\)[^(]*?(\w+)\(/gm)]);
  assert.ok(marked.length > 0, 'no KV_EXPORT in web/src');
  const exported = new Set(WebAssembly.Module.exports(compiled).filter((e) => e.kind === 'function').map((e) => e.name));
  for (const [, name, fn] of marked) {
    assert.equal(name, fn, `KV_EXPORT(${name}) marks ${fn}`);
    assert.ok(exported.has(name), `${name} is not exported`);
  }
});

test('what a page loads stays within 40 KB gzip-compressed', () => {
  const bytes = ['kavrel.wasm', 'kavrel-decoder.js', 'kavrel-player.js']
    .reduce((n, f) => n + gzipSync(readFileSync(join(web, f)), { level: 9 }).length, 0);
  assert.ok(bytes <= 40 * 1024, `${bytes} bytes`);
});
