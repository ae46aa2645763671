// SPDX-License-Identifier: MIT
// The npm package as a project that depends on it meets it: the tarball
// `npm pack` made, installed into a scratch project beside esbuild and tsc
// (pinned in consumer/package-lock.json), its declarations checked by tsc, a
// page bundled by esbuild with kavrel.wasm inside, and the package served as
// plain files, where the decoder fetches kavrel.wasm from beside itself.
// Both pages play the demo in headless Chromium, and the canvas shows the
// decoder's picture.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { launch } from './browser.mjs';
import { serve } from './server.mjs';
import { build, picture, root } from './support.mjs';

const version = /project\(\s*Kavrel\s+VERSION\s+([0-9.]+)/.exec(readFileSync(join(root, 'CMakeLists.txt'), 'utf8'))[1];
const tarball = join(build, 'web-build', 'npm', `kavrel-player-${version}.tgz`);
const scratch = mkdtempSync(join(tmpdir(), 'kavrel-consumer-'));
// Runs a program in the scratch project; a failure says what it printed.
function run(cmd, args) {
  try {
    return execFileSync(cmd, args, { cwd: scratch, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  } catch (e) {
    throw new Error(`${cmd} ${args.join(' ')} failed:\n${e.stdout}${e.stderr}`);
  }
}
let server, chrome;

before(async () => {
  cpSync(join(import.meta.dirname, 'consumer'), scratch, { recursive: true });
  run('npm', ['ci', '--no-audit', '--no-fund', '--loglevel=error']);
  run('npm', ['install', '--no-save', '--no-audit', '--no-fund', '--loglevel=error', tarball]);
  copyFileSync(join(build, 'demo.flc'), join(scratch, 'site', 'demo.flc'));
  server = await serve([['/', join(scratch, 'site')], ['/src/', join(scratch, 'src')],
    ['/node_modules/', join(scratch, 'node_modules')]]);
  chrome = await launch();
});

after(async () => {
  await chrome?.close();
  await server?.close();
  rmSync(scratch, { recursive: true, force: true });
});

test('the tarball holds the package at the project\'s version', () => {
  const files = execFileSync('tar', ['tzf', tarball], { encoding: 'utf8' }).split('\n').filter(Boolean).sort();
  assert.deepEqual(files, ['package/README.md', 'package/kavrel-decoder.d.ts', 'package/kavrel-decoder.js',
    'package/kavrel-player.d.ts', 'package/kavrel-player.js', 'package/kavrel-sound.js', 'package/kavrel.wasm',
    'package/package.json']);
  const installed = JSON.parse(readFileSync(join(scratch, 'node_modules', 'kavrel-player', 'package.json'), 'utf8'));
  assert.equal(installed.version, version);
});

test('tsc checks a page\'s use of the element and the decoder against the declarations', () => {
  run(join(scratch, 'node_modules', '.bin', 'tsc'), ['-p', 'tsconfig.json']);
});

// Picture `k` of the demo as RGBA, base64, from the package's own decoder in node.
async function expected(k) {
  const pkg = join(scratch, 'node_modules', 'kavrel-player');
  const { Animation, loadDecoder } = await import(join(pkg, 'kavrel-decoder.js'));
  await loadDecoder(readFileSync(join(pkg, 'kavrel.wasm')));
  const a = await Animation.open(readFileSync(join(build, 'demo.flc')));
  for (let i = 0; i < k; ++i) a.next();
  const idx = picture(a), pal = a.palette, out = new Uint8Array(idx.length * 4);
  for (let i = 0; i < idx.length; ++i) out.set([pal[idx[i] * 4 + 2], pal[idx[i] * 4 + 1], pal[idx[i] * 4], 255], i * 4);
  const shown = { width: a.width, height: a.height, frames: a.pictures };
  a.close();
  return { shown, pixels: Buffer.from(out).toString('base64') };
}

// Opens `page`, waits for its player to reach picture 3; gives what it
// showed and the .wasm URLs it asked for.
async function plays(page) {
  const tab = await chrome.browser.newPage();
  const wasm = [], errors = [];
  tab.on('request', (r) => { if (r.url().endsWith('.wasm')) wasm.push(new URL(r.url()).pathname); });
  tab.on('pageerror', (e) => errors.push(String(e)));
  await tab.goto(`${server.url}/${page}`);
  await tab.waitForFunction(() => window.played, { timeout: 10000 });
  const result = await tab.evaluate(() => window.played);
  await tab.close();
  assert.deepEqual(errors, []);
  return { ...result, wasm };
}

test('bundled by esbuild with kavrel.wasm inside, the page plays the demo', async () => {
  run(join(scratch, 'node_modules', '.bin', 'esbuild'),
    ['src/bundled.js', '--bundle', '--format=esm', '--loader:.wasm=binary', '--outfile=site/dist/bundled.js']);
  assert.ok(!existsSync(join(scratch, 'site', 'dist', 'kavrel.wasm')));
  const got = await plays('bundled.html'), want = await expected(3);
  assert.deepEqual(got.wasm, []);  // nothing fetched: the module came with the bundle
  assert.deepEqual(got.loaded, want.shown);
  assert.equal(got.frame, 3);
  assert.ok(got.pixels === want.pixels, 'the canvas differs from the decoder\'s picture 3');
});

test('served as plain files, the element finds kavrel.wasm beside its module', async () => {
  const got = await plays('plain.html'), want = await expected(3);
  assert.deepEqual(got.wasm, ['/node_modules/kavrel-player/kavrel.wasm']);
  assert.deepEqual(got.loaded, want.shown);
  assert.ok(got.pixels === want.pixels, 'the canvas differs from the decoder\'s picture 3');
});
