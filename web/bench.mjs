// SPDX-License-Identifier: MIT
// The web build's figures, in one run: the gzip size of what a page loads;
// decoding time per frame in node and in headless Chromium against the native
// `flictool bench` on the same files; and the time spent in the player's frame
// callbacks while it plays fli320.fli at the classic pace for 10 s; and the
// CPU the renderer and GPU processes spend while the element plays fli320.fli
// at its own pace, with its bar and without, against our own GIF of it in an
// <img>, the three taking turns.
// usage: node web/bench.mjs   (after make web-test; KAVREL_BUILD as for the tests)
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { Animation, loadDecoder } from './kavrel-decoder.js';
import { launch } from './test/browser.mjs';
import { serve } from './test/server.mjs';
import { build, shared, web } from './test/support.mjs';

const files = ['fli320.fli', 'flc640.flc'];
const ROUNDS = 5;

const gz = (f) => gzipSync(readFileSync(join(web, f)), { level: 9 }).length;
const parts = ['kavrel.wasm', 'kavrel-decoder.js', 'kavrel-player.js', 'kavrel-sound.js'];
const sizes = parts.map(gz);
console.log(`size: ${parts.map((p, i) => `${p} ${sizes[i]}`).join(', ')}; ` +
  `together ${sizes.reduce((a, b) => a + b)} bytes gzip -9 (goal 40960)`);

if (!existsSync(join(shared, 'bench'))) {
  console.log(`no ${shared}/bench: decode and CPU figures need fli320.fli and flc640.flc`);
  process.exit(0);
}

// Frames decoded in batches of 16 until at least 0.3 s have passed, as
// flictool bench does. Runs in node and, as text, in the page.
async function decodeRate(open, bytes) {
  const a = await open(bytes);
  const start = performance.now();
  let done = 0;
  while (performance.now() - start < 300) {
    for (let i = 0; i < 16; ++i) a.next();
    done += 16;
  }
  const us = ((performance.now() - start) * 1000) / done;
  a.close();
  return us;
}

function native(path) {
  const out = execFileSync(join(build, 'flictool'), ['bench', path], { encoding: 'utf8' });
  return Number(/([\d.]+) us\/frame/.exec(out)[1]);
}

await loadDecoder(readFileSync(join(web, 'kavrel.wasm')));
const server = await serve([['/', web], ['/bench/', join(shared, 'bench')]]);
const chrome = await launch();
const page = await chrome.browser.newPage();
await page.goto(`${server.url}/kavrel-decoder.js`);  // same origin, an empty page otherwise
const inPage = (name) => page.evaluate(async (name, body) => {
  const { Animation } = await import('/kavrel-decoder.js');
  const bytes = await (await fetch(`/bench/${name}`)).arrayBuffer();
  const rate = new Function(`return ${body}`)();
  return rate((b) => Animation.open(b), bytes);
}, name, decodeRate.toString());

for (const name of files) {
  const path = join(shared, 'bench', name), bytes = readFileSync(path);
  const best = { native: Infinity, node: Infinity, chromium: Infinity };
  for (let r = 0; r < ROUNDS; ++r) {  // interleaved, so that all see the same machine load
    best.native = Math.min(best.native, native(path));
    best.node = Math.min(best.node, await decodeRate((b) => Animation.open(b), bytes));
    best.chromium = Math.min(best.chromium, await inPage(name));
  }
  const ratio = (v) => (v / best.native).toFixed(2);
  console.log(`${name}: native ${best.native.toFixed(2)} us/frame, node ${best.node.toFixed(2)} (${ratio(best.node)}x), ` +
    `chromium ${best.chromium.toFixed(2)} (${ratio(best.chromium)}x); best of ${ROUNDS}, goal within 2x`);
}

// Playing: the element on a page of its own, at the classic pace, for 10 s;
// beside the frame callbacks, how busy the renderer's main thread was then.
const player = await chrome.browser.newPage();
await player.goto(`${server.url}/index.html`);
await player.evaluate(() => new Promise((done) => {
  document.body.innerHTML = '';
  const el = document.createElement('kavrel-player');
  el.id = 'bench';
  el.setAttribute('speed', 'classic');
  el.setAttribute('loop', '');
  el.addEventListener('load', done, { once: true });
  document.body.append(el);
  el.setAttribute('src', '/bench/fli320.fli');
}));
const before = await player.metrics();
const play = await player.evaluate(() => new Promise((done) => {
  const el = document.getElementById('bench');
  el.stats = { frames: 0, busyMs: 0 };
  el.play();
  setTimeout(() => { el.pause(); done(el.stats); }, 10000);
}));
const busy = ((await player.metrics()).TaskDuration - before.TaskDuration) * 1000;
console.log(`fli320.fli at the classic pace, 10 s: ${play.frames} frames, ${play.busyMs.toFixed(1)} ms in the frame ` +
  `callbacks = ${(play.busyMs / 100).toFixed(2)}% of one core (goal 5%); ` +
  `the renderer's main thread busy ${busy.toFixed(0)} ms = ${(busy / 100).toFixed(2)}%`);
await player.close();

// CPU seconds (user + system) of the browser's renderer and GPU processes.
const ticks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
function pageCpu(root) {
  const children = new Map();
  for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8'), f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      children.set(Number(pid), { ppid: Number(f[1]), cpu: (Number(f[11]) + Number(f[12])) / ticks });
    } catch { /* gone */ }
  }
  let sum = 0;
  const walk = (pid) => {
    for (const [child, p] of children) {
      if (p.ppid !== pid) continue;
      let cmd = '';
      try { cmd = readFileSync(`/proc/${child}/cmdline`, 'utf8'); } catch { /* gone */ }
      if (/--type=(renderer|gpu-process)/.test(cmd)) sum += p.cpu;
      walk(child);
    }
  };
  walk(root);
  return sum;
}

const gifDir = mkdtempSync(join(tmpdir(), 'kavrel-bench-'));
execFileSync(join(build, 'flictool'), ['gif', join(shared, 'bench', 'fli320.fli'), join(gifDir, 'fli320.gif')]);
const cpuServer = await serve([['/', web], ['/bench/', join(shared, 'bench')], ['/gif/', gifDir]]);
const kinds = {
  gif: '<img src="/gif/fli320.gif">',
  element: '<kavrel-player src="/bench/fli320.fli" autoplay loop></kavrel-player>',
  'element, bar hidden': '<style>kavrel-player::part(bar) { display: none; }</style>' +
    '<kavrel-player src="/bench/fli320.fli" autoplay loop></kavrel-player>',
};
const SECONDS = 8, CPU_ROUNDS = 3, cpu = Object.fromEntries(Object.keys(kinds).map((k) => [k, []]));
const rootPid = chrome.browser.process().pid;
for (let r = 0; r < CPU_ROUNDS; ++r) {
  for (const [kind, html] of Object.entries(kinds)) {
    const p = await chrome.browser.newPage();
    await p.goto(`${cpuServer.url}/index.html`);
    await p.evaluate((html) => { document.body.innerHTML = html; }, html);
    await new Promise((done) => setTimeout(done, 1000));  // loaded and playing
    const before = pageCpu(rootPid), t0 = performance.now();
    await new Promise((done) => setTimeout(done, SECONDS * 1000));
    cpu[kind].push((pageCpu(rootPid) - before) / ((performance.now() - t0) / 1000));
    await p.close();
  }
}
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const gifCpu = median(cpu.gif);
for (const [kind, v] of Object.entries(cpu)) {
  const ratio = median(v) / gifCpu, verdict = kind === 'element' ? (ratio <= 1 ? ': met' : ': MISSED') : '';
  console.log(`fli320.fli, ${kind}: renderer and GPU ${(median(v) * 100).toFixed(2)}% of one core ` +
    `(median of ${CPU_ROUNDS} x ${SECONDS} s), ${ratio.toFixed(2)}x the GIF's (goal: the element at most 1x${verdict})`);
}
await cpuServer.close();
rmSync(gifDir, { recursive: true, force: true });
await chrome.close();
await server.close();
