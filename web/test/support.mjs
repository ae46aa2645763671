// SPDX-License-Identifier: MIT
// What the node and browser tests share: where the builds and files are, the
// per-frame sums in flictool's format, and the fixtures.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';

export const root = resolve(import.meta.dirname, '../..');
export const build = resolve(process.env.KAVREL_BUILD ?? join(root, 'build'));
export const web = join(build, 'web');
export const shared = resolve(process.env.KAVREL_SHARED_DIR ?? join(root, '../shared'));  // as CMake's KAVREL_SHARED_DIR
export const haveShared = existsSync(join(shared, 'samples'));
export const skipShared = haveShared ? false : `no ${shared}: only the demo animations and fixtures`;

const table = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

export function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; ++i) c = table[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

const hex = (v) => v.toString(16).padStart(8, '0');

// The visible picture, top row first, `width` bytes a row.
export function picture(a) {
  const out = new Uint8Array(a.width * a.height), px = a.pixels;
  for (let y = 0; y < a.height; ++y) {
    const row = (a.height - 1 - y) * a.stride;
    out.set(px.subarray(row, row + a.width), y * a.width);
  }
  return out;
}

// 256 x (red, green, blue).
export function rgb(a) {
  const out = new Uint8Array(768), pal = a.palette;
  for (let i = 0; i < 256; ++i) out.set([pal[4 * i + 2], pal[4 * i + 1], pal[4 * i]], 3 * i);
  return out;
}

// `flictool sums` of an open animation: frames 1 to N + 1. A frame that
// changed no colour and left the rows of its rectangle reversed wrote no
// pixel (every write widens them), so its sums are those of the one before.
export function sums(a) {
  const lines = [];
  let idx = '', pal = '';
  for (let n = 1; n <= a.frames + 1; ++n) {
    const changed = a.next();
    const [x0, y0, x1, y1] = a.rect;
    if (n === 1 || changed || y0 <= y1) {
      idx = hex(crc32(picture(a)));
      pal = hex(crc32(rgb(a)));
    }
    lines.push(`${n} ${idx} ${pal} ${x0} ${y0} ${x1} ${y1} ${changed ? 1 : 0}`);
  }
  return lines.join('\n') + '\n';
}

export function flictool(...args) {
  return execFileSync(join(build, 'flictool'), args, { encoding: 'utf8', maxBuffer: 1 << 28 });
}

// The fixtures in a fresh folder, removed when the process ends:
// { dir, play: [paths], deep: [paths], refuse: [paths] }; a deep file's
// pictures are in PATH.rgba.
export function fixtures() {
  const dir = mkdtempSync(join(tmpdir(), 'kavrel-web-'));
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  execFileSync(join(build, 'web-fixtures'), [dir]);
  const list = (sub) => readdirSync(join(dir, sub)).filter((f) => !/\.(reason|rgba)$/.test(f)).sort()
    .map((f) => join(dir, sub, f));
  return { dir, play: list('play'), deep: list('deep'), refuse: list('refuse') };
}

export const demos = [join(build, 'demo.fli'), join(build, 'demo.flc')];

const animations = (dir) => readdirSync(dir).filter((f) => /\.fl[ic]$/i.test(f)).sort().map((f) => join(dir, f));
// The samples and the benchmark files.
export const samples = () => haveShared ? [...animations(join(shared, 'samples')), ...animations(join(shared, 'bench'))] : [];
export const badFiles = () => haveShared
  ? readdirSync(join(shared, 'samples/bad')).sort().map((f) => join(shared, 'samples/bad', f))
  : [];

// What each of them must do, in node and in the page: play ('load'), or be
// refused ('error') with this reason.
const tooLarge = (w, h) => ({ event: 'error', reason: `the picture is ${w} x ${h}, too large for the page` });
const plays = { event: 'load' };
export const badOutcome = new Map([
  ['crash-5762152299364352.fli', plays],
  ['fli_oob-02r-02r00.fli', plays],
  ['fli_oob-02r-02r01.fli', tooLarge(4097, 4096)],
  ['fli_oob-02r-02r02.fli', tooLarge(4097, 4096)],
  ['fli_oob-02r-02r03.fli', plays],
  ['fli_oob-02r-02r04.fli', plays],
  ['fli_oob-03r-03r00.fli', plays],
  ['fli_oob-03r-03r01.fli', plays],
  ['fli_oob-03r-03r02.fli', plays],
  ['fli_oob-03r-03r03.fli', plays],
  ['fli_oob-03r-03r04.fli', plays],
  ['fli_oob-03r-03r05.fli', tooLarge(4096, 23808)],
  ['fli_oob-03r-03r06.fli', plays],
  ['fli_oob-03r-03r07.fli', tooLarge(4096, 4097)],
  ['fli_oob-03r-03r08.fli', plays],
  ['fli_oob-03r-03r09.fli', plays],
  ['fli_oob-03r-03r10.fli', plays],
  ['fli_oob-03r-03r11.fli', plays],
  ['fli_oob-04r-04r00.fli', plays],
  ['fli_oob-04r-04r01.fli', plays],
  ['fli_oob-04r-04r02.fli', tooLarge(4339, 4096)],
  ['fli_oob-04r-04r03.fli', plays],
  ['fli_oob-04r-04r04.fli', plays],
  ['fli_oob-04r-04r05.fli', plays],
  ['fli_oob-04r-initial.fli', tooLarge(4096, 36864)],
  ['fli_oob-05r-05r00.fli', plays],
  ['fli_oob-05r-05r01.fli', tooLarge(32512, 4351)],
  ['fli_oob-05r-05r02.fli', plays],
  ['fli_oob-05r-05r03.fli', plays],
  ['fli_oob-05r-05r04.fli', plays],
  ['fli_oob-05r-05r05.fli', plays],
  ['fli_oob-05r-05r06.fli', plays],
  ['fli_oob-05r-05r07.fli', plays],
  ['fli_oob-06r-06r00.fli', plays],
  ['fli_oob-06r-06r01.fli', plays],
  ['fli_oob-06r-06r02.fli', plays],
  ['fli_oob-06r-06r03.fli', plays],
  ['fli_oob-06r-06r04.fli', plays],
  ['fli_overflow.fli', plays],
  ['timeout-9139147ce93e20eb14088fe238e541443ffd64b3.fli', tooLarge(4097, 4941)],
  ['timeout-bff0a9dc7243a8e6ede2408d2ffa6a9964698b87.fli', tooLarge(4097, 4096)],
]);

// The bad files with what each must do; throws when the table and the
// folder do not list the same files.
export function badCases() {
  if (!haveShared) return [];
  const files = badFiles();
  const names = files.map((f) => basename(f));
  const unlisted = names.filter((n) => !badOutcome.has(n)), missing = [...badOutcome.keys()].filter((n) => !names.includes(n));
  if (unlisted.length || missing.length) {
    throw new Error(`samples/bad and the table differ: not in the table ${unlisted.join(' ') || '-'}; ` +
      `not in the folder ${missing.join(' ') || '-'}`);
  }
  return files.map((path) => ({ path, ...badOutcome.get(basename(path)) }));
}
