// SPDX-License-Identifier: MIT
// Debian's chromium, headless, driven by puppeteer-core (installed by
// `npm ci` into BUILD/web-node): a fresh profile, no network of its own, and
// the sandbox kept unless running as root, where chromium refuses it.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { build } from './support.mjs';

function chromium() {
  if (process.env.KAVREL_CHROMIUM) return process.env.KAVREL_CHROMIUM;
  try {
    return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  } catch {
    return '/usr/bin/chromium';
  }
}

export async function launch() {
  const puppeteer = createRequire(join(build, 'web-node', 'package.json'))('puppeteer-core');
  const profile = mkdtempSync(join(tmpdir(), 'kavrel-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromium(), headless: false, userDataDir: profile, args,  // --headless is in args
  });
  return {
    browser,
    async close() {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
